// Picking, from a list of command texts, the first whose program is installed on this machine.
#pragma once

#include <QString>
#include <optional>

namespace platform {

// alternatives holds command texts separated by "|", each a program followed by its arguments (split as
// startCommand splits them). Gives the first whose program is an absolute path to an executable ordinary
// file, trimmed; nothing when none is. A bare program name never counts: it would be looked up in the
// caller's PATH, which the list's author does not control.
std::optional<QString> firstInstalledCommand(const QString& alternatives);

}  // namespace platform
