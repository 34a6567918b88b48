// The per-user settings store: text values by application, section and key.
#pragma once

#include <string>

namespace platform {

// The stored text, or defaultText when the key is absent.
std::string readSetting(const std::string& application, const std::string& section, const std::string& key,
                        const std::string& defaultText);

// Stores the text, creating the section and key when needed. Fails (Failure) when the store cannot be
// written.
void saveSetting(const std::string& application, const std::string& section, const std::string& key,
                 const std::string& text);

}  // namespace platform
