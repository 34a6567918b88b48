/*
 * GetKeyValue turns one registry value into text. It opens the key, reads at most 1024 bytes into
 * a local buffer and converts them by the type the query reported. From the successful open
 * onwards a KeyCloser holds the handle, so the returns and the throw close the key alike.
 */
#include "about/get_key_value.h"

#include <algorithm>
#include <array>

#include "failure/failure.h"
#include "platform/registry.h"

namespace about {

namespace {

constexpr std::uint32_t kBufferSize = 1024;

// Closes the key whichever way GetKeyValue leaves.
class KeyCloser {
  public:
    KeyCloser(platform::MachineRegistry& registry, platform::registry::Handle handle)
        : registry_(registry), handle_(handle) {}
    ~KeyCloser() { registry_.closeKey(handle_); }
    // A copy would close the same handle twice.
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

  private:
    platform::MachineRegistry& registry_;
    platform::registry::Handle handle_;
};

}  // namespace

bool GetKeyValue(std::uint32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                 std::string& KeyVal) {
    namespace registry = platform::registry;
    platform::MachineRegistry& machine = platform::machineRegistry();

    registry::Handle hKey = 0;
    if (machine.openKey(KeyRoot, KeyName, &hKey) != registry::kSuccess) {
        KeyVal.clear();
        return false;
    }
    const KeyCloser closer(machine, hKey);

    std::array<unsigned char, kBufferSize> buffer{};
    // Goes in as the room in the buffer and comes back as the count of bytes read.
    std::uint32_t size = kBufferSize;
    std::uint32_t type = registry::kNone;
    if (machine.queryValue(hKey, SubKeyRef, &type, buffer.data(), &size) != registry::kSuccess) {
        KeyVal.clear();
        return false;
    }

    // Without this check cut.back() below would be called on an empty string, which is undefined.
    if (size == 0)
        throw Failure(kInvalidProcedureCall,
                      "Invalid procedure call: the registry value " + SubKeyRef + " has no data");
    std::string cut(reinterpret_cast<const char*>(buffer.data()), size);
    if (cut.back() == '\0') cut.pop_back();

    if (type == registry::kText) {
        KeyVal = cut;
    } else if (type == registry::kNumber32) {
        std::uint32_t number = 0;  // stored little-endian; a short value reads as its low bytes
        // The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300, so KeyVal becomes "300".
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(size, 4); ++i)
            number |= static_cast<std::uint32_t>(buffer[i]) << (8 * i);
        KeyVal = std::to_string(number);
    }
    return true;
}

}  // namespace about
