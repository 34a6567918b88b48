// Reads one value of the machine registry as text.
#pragma once

#include <cstdint>
#include <string>

namespace about {

// The failure number of a value that holds no data at all.
inline constexpr int kInvalidProcedureCall = 5;

// Reads the value SubKeyRef of the key KeyName under KeyRoot through platform::machineRegistry().
// A missing key, a missing value or a value larger than 1024 bytes gives false with KeyVal empty.
// A text value (type 1) becomes KeyVal without its closing NUL, a 32-bit number (type 4) its decimal
// form; any other type leaves KeyVal as it was and still gives true. A value of no data at all throws
// Failure. The key is closed again on every path.
bool GetKeyValue(std::uint32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                 std::string& KeyVal);

}  // namespace about
