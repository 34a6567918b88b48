/*
 * Turns the result of a keyring probe into the text shown to the user. The state picks one
 * message; the collection label and the waited seconds fill in two of them. Nothing is printed or
 * stored here: kestrivane-password puts its own name and a colon before the text, so the first
 * line reads on from there.
 */
#include "login/keyring_advice.h"

namespace login {

std::string keyringAdvice(const KeyringProbe& probe, int waitedSeconds) {
    switch (probe.state) {
        case KeyringState::Ready:
            return {};
        case KeyringState::NoSessionBus:
            return "there is no desktop session bus here, so no keyring can be reached.\n"
                   "Run kestrivane-password in a terminal of your desktop session (not over ssh or from a\n"
                   "service), where the session bus is set up.\n";
        case KeyringState::NoSecretsService:
            return "no keyring service runs on the desktop session bus, and none can be started.\n"
                   "Install one (GNOME Keyring: sudo apt install gnome-keyring; or KeePassXC or KWallet "
                   "with\n"
                   "their Secret Service option on), log out and back in, and run kestrivane-password "
                   "again.\n";
        // kestrivane-password prints this only after reading a password that is not empty, since
        // an empty one asks for a removal and there is nothing to remove.
        case KeyringState::NoCollection:
            return "the keyring has no collection to keep passwords in yet.\n"
                   "Make one: log out and back in, which makes the login keyring, or open Passwords and "
                   "Keys\n"
                   "(seahorse) and add a password keyring as the default. Then run kestrivane-password "
                   "again.\n";
        case KeyringState::Locked: {
            // A label "Login" gives: the "Login" keyring is locked. Without a label the text says:
            // the default keyring is locked, unquoted because that is no name.
            const std::string name = probe.collectionLabel.isEmpty()
                                         ? std::string("default")
                                         : "\"" + probe.collectionLabel.toStdString() + "\"";
            return "the " + name + " keyring is locked.\n" +
                   "Unlock it (in Passwords and Keys, or by logging out and back in), then run\n"
                   "kestrivane-password again.\n";
        }
        case KeyringState::NoAnswer:
            return "the keyring did not answer within " + std::to_string(waitedSeconds) +
                   " seconds.\n"
                   "It may be waiting in a window of its own (to unlock it or to allow access): answer "
                   "there\n"
                   "and run kestrivane-password again. Otherwise restart it, for example by logging out and\n"
                   "back in.\n";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

}  // namespace login
