// Keeping a secret out of a message that might echo it.
#pragma once

#include <string>

namespace dbclient {

// `message` with every occurrence of `secret` masked; unchanged for an empty secret. The mask
// shares no character with the secret, so it can neither be found again nor form the secret
// with the text beside it.
std::string redact(std::string message, const std::string& secret);

}  // namespace dbclient
