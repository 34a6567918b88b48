// What stands between kestrivane-password and the desktop keyring, asked of the session bus and
// the Secret Service before anything is stored.
#pragma once

#include <QDeadlineTimer>
#include <QString>

namespace login {

enum class KeyringState {
    Ready,
    NoSessionBus,      // no session bus to reach (no desktop session)
    NoSecretsService,  // nothing on the bus owns or can start org.freedesktop.secrets
    NoCollection,      // the service has no default collection to keep the password in
    Locked,            // the default collection is locked
    NoAnswer,          // the service did not answer before the deadline
};

struct KeyringProbe {
    KeyringState state = KeyringState::Ready;
    QString collectionLabel;  // the default collection's label, when it has one
};

// Every call on the bus waits at most until `deadline`.
KeyringProbe probeKeyring(const QDeadlineTimer& deadline);

}  // namespace login
