#include "dbclient/redact.h"

namespace dbclient {

namespace {

// The first of a few plain mask characters the secret does not use, else any printable one.
char maskCharFor(const std::string& secret) {
    for (const char c : std::string("*#~"))
        if (secret.find(c) == std::string::npos) return c;
    for (char c = '!'; c <= '~'; ++c)
        if (secret.find(c) == std::string::npos) return c;
    return '\0';
}

}  // namespace

std::string redact(std::string message, const std::string& secret) {
    if (secret.empty()) return message;
    const char maskChar = maskCharFor(secret);
    if (maskChar == '\0') {
        // A secret of every printable character: removing it may join its neighbours into it again.
        for (auto at = message.find(secret); at != std::string::npos; at = message.find(secret))
            message.erase(at, secret.size());
        return message;
    }
    const std::string mask(8, maskChar);
    for (auto at = message.find(secret); at != std::string::npos; at = message.find(secret, at + mask.size()))
        message.replace(at, secret.size(), mask);
    return message;
}

}  // namespace dbclient
