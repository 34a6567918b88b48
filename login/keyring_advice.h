// What kestrivane-password tells the user when the keyring cannot be used: what is wrong, and what
// to do about it.
#pragma once

#include <string>

#include "login/keyring_probe.h"

namespace login {

// Two lines or more, each ending in a newline; empty for KeyringState::Ready.
std::string keyringAdvice(const KeyringProbe& probe, int waitedSeconds);

}  // namespace login
