#include "login/connect_string.h"

namespace login {

std::string buildConnectString(const std::string& userName, const std::string& password) {
    const std::string joined = userName + "/" + password;
    // Never empty: the "/" is always there.
    const auto first = joined.find_first_not_of(' ');
    const auto last = joined.find_last_not_of(' ');
    return joined.substr(first, last - first + 1);
}

}  // namespace login
