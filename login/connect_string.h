// The connect string the login dialog hands to Connect.
#pragma once

#include <string>

namespace login {

// user + "/" + password without the leading and trailing spaces of the whole: spaces next to the
// "/" belong to the user name or the password and stay.
std::string buildConnectString(const std::string& userName, const std::string& password);

}  // namespace login
