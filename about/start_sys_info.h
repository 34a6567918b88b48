// Starts the system information tool named in the machine registry.
#pragma once

#include <string>

namespace about {

inline constexpr char kSysInfoKey[] = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr char kSysInfoValue[] = "PATH";
inline constexpr char kSysInfoLocationKey[] = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr char kSysInfoLocationValue[] = "MSINFO";
inline constexpr char kSysInfoProgram[] = "\\MSINFO32.EXE";
inline constexpr char kSysInfoUnavailable[] = "System Information Is Unavailable At This Time";

// The file that a registry path such as "folder\MSINFO32.EXE" stands for here: every backslash is a
// folder separator.
std::string programFileOf(const std::string& registryPath);

// Starts the command in "PATH"; failing a readable "PATH", the MSINFO32.EXE program in the folder
// "MSINFO" names. Every failure ends in one message box; nothing is thrown.
void StartSysInfo();

}  // namespace about
