// GetKeyValue over whatever bytes the registry file holds: either a whole file, or the text of the
// one value it reads.
#include <unistd.h>

#include <QFile>
#include <memory>

#include "about/get_key_value.h"
#include "failure/failure.h"
#include "fuzz_input.h"
#include "platform/registry.h"

namespace {

const QString& iniPath() {
    static const QString path = QStringLiteral("/tmp/kv-fuzz-registry-%1.ini").arg(::getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvfuzz::Input input(data, size);
    const bool wholeFile = input.byte() & 1;
    const std::string bytes = input.rest();
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        if (!wholeFile) file.write("[SOFTWARE\\Kv\\Probe]\nValue=");
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    auto registry = std::make_shared<platform::MachineRegistry>(iniPath());
    platform::installMachineRegistry(registry);
    for (const char* name : {"Value", "value", "PATH"}) {
        std::string value = "before";
        try {
            const bool found =
                about::GetKeyValue(platform::registry::kHkeyLocalMachine, "SOFTWARE\\Kv\\Probe", name, value);
            if (!found) kvfuzz::require(value.empty());
            kvfuzz::require(value.size() <= 1024);
        } catch (const Failure&) {
        }
        // Every path closes the key it opened.
        kvfuzz::require(registry->openHandleCount() == 0);
    }
    platform::installMachineRegistry(nullptr);
    return 0;
}
