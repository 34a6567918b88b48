// Where the Password box's prefilled text comes from: the desktop keyring, or what a test installs.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace login {

class DefaultPassword {
  public:
    virtual ~DefaultPassword() = default;
    // Starts the look-up without waiting for it. `done` runs later on this thread with the
    // password, or with the empty text when there is none or no keyring could be reached; it does
    // not run once `context` is gone.
    virtual void fetch(QObject* context, std::function<void(const QString&)> done) = 0;
};

// The keyring entry: service "kestrivane", key "default-password". Nothing is ever written to a
// plain file; without a keyring service the look-up simply finds nothing.
inline constexpr char kKeyringService[] = "kestrivane";
inline constexpr char kKeyringKey[] = "default-password";
std::shared_ptr<DefaultPassword> keyringDefaultPassword();

// The source in use: the keyring unless something else was installed.
DefaultPassword& defaultPassword();
void installDefaultPassword(std::shared_ptr<DefaultPassword> replacement);

}  // namespace login
