#include "login/default_password.h"

#include <qt6keychain/keychain.h>
#include <QObject>

namespace login {

namespace {

class KeyringPassword : public DefaultPassword {
  public:
    void fetch(QObject* context, std::function<void(const QString&)> done) override {
        // The job deletes itself once it has finished (autoDelete), so it outlives no one.
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeyringService));
        job->setAutoDelete(true);
        // A keyring that is missing must never turn into a password in a plain settings file.
        job->setInsecureFallback(false);
        job->setKey(QString::fromLatin1(kKeyringKey));
        QObject::connect(job, &QKeychain::Job::finished, context,
                         [done = std::move(done)](QKeychain::Job* finished) {
                             const auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                             done(read->error() == QKeychain::NoError ? read->textData() : QString());
                         });
        job->start();
    }
};

std::shared_ptr<DefaultPassword>& current() {
    static std::shared_ptr<DefaultPassword> instance = keyringDefaultPassword();
    return instance;
}

}  // namespace

std::shared_ptr<DefaultPassword> keyringDefaultPassword() {
    return std::make_shared<KeyringPassword>();
}

DefaultPassword& defaultPassword() {
    return *current();
}

void installDefaultPassword(std::shared_ptr<DefaultPassword> replacement) {
    current() = std::move(replacement);
}

}  // namespace login
