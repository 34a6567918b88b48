/*
 * Finds the first obstacle between the program and the default keyring collection. The checks run
 * from the outside in: session bus, secrets service, default alias, then the collection's own
 * properties, and the first that fails decides the state. Each step relies on the one before it,
 * so their order matters. One deadline is shared by the blocking calls, so time spent in one
 * shortens the next.
 */
#include "login/keyring_probe.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>
#include <algorithm>

namespace login {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kBus = QStringLiteral("org.freedesktop.DBus");

struct Reply {
    // An unanswered call is also marked failed, so callers test this flag first; otherwise a
    // timeout would be reported as a missing service or collection.
    bool answered = false;  // false: no answer before the deadline
    bool failed = false;
    QList<QVariant> values;
};

Reply call(const QDBusConnection& bus, const QDBusMessage& message, const QDeadlineTimer& deadline) {
    // An expired deadline has 0 ms left, which is raised to 1 so that the call still gets a
    // positive limit. The deadline must be finite: one that never expires reports -1 and would
    // also become 1 ms.
    const auto left = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    const QDBusMessage answer = bus.call(message, QDBus::Block, left);
    Reply reply;
    // Qt reports a timeout as an error message named NoReply. Other errors, such as an unknown
    // service, count as answers that failed.
    reply.answered = !(answer.type() == QDBusMessage::ErrorMessage &&
                       answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
    reply.failed = answer.type() != QDBusMessage::ReplyMessage;
    reply.values = answer.arguments();
    return reply;
}

Reply askBus(const QDBusConnection& bus, const char* method, const QList<QVariant>& arguments,
             const QDeadlineTimer& deadline) {
    QDBusMessage message = QDBusMessage::createMethodCall(kBus, QStringLiteral("/org/freedesktop/DBus"), kBus,
                                                          QString::fromLatin1(method));
    message.setArguments(arguments);
    return call(bus, message, deadline);
}

bool first(const Reply& reply, bool fallback) {
    return reply.failed || reply.values.isEmpty() ? fallback : reply.values.front().toBool();
}

}  // namespace

KeyringProbe probeKeyring(const QDeadlineTimer& deadline) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {KeyringState::NoSessionBus, {}};

    const Reply owned = askBus(bus, "NameHasOwner", {kSecrets}, deadline);
    if (!owned.answered) return {KeyringState::NoAnswer, {}};
    // A failed query counts as no owner, and the list of startable names then decides. A service
    // that is not running but is in that list passes, and the ReadAlias call below starts it.
    if (!first(owned, false)) {
        const Reply startable = askBus(bus, "ListActivatableNames", {}, deadline);
        if (!startable.answered) return {KeyringState::NoAnswer, {}};
        if (startable.failed || startable.values.isEmpty() ||
            !startable.values.front().toStringList().contains(kSecrets))
            return {KeyringState::NoSecretsService, {}};
    }

    // Asking for the alias starts a service that the bus only knows how to start.
    QDBusMessage alias = QDBusMessage::createMethodCall(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                                                        QStringLiteral("org.freedesktop.Secret.Service"),
                                                        QStringLiteral("ReadAlias"));
    alias.setArguments({QStringLiteral("default")});
    const Reply path = call(bus, alias, deadline);
    if (!path.answered) return {KeyringState::NoAnswer, {}};
    if (path.failed) return {KeyringState::NoSecretsService, {}};
    // An empty reply yields an invalid variant and so an empty path. The Secret Service answers
    // "/" when the alias names no collection.
    const QString collection = path.values.value(0).value<QDBusObjectPath>().path();
    if (collection.isEmpty() || collection == QStringLiteral("/")) return {KeyringState::NoCollection, {}};

    // An alias may name a collection that has not been made yet.
    QDBusMessage properties = QDBusMessage::createMethodCall(
        kSecrets, collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    properties.setArguments({QStringLiteral("org.freedesktop.Secret.Collection")});
    const Reply found = call(bus, properties, deadline);
    if (!found.answered) return {KeyringState::NoAnswer, {}};
    if (found.failed || found.values.isEmpty()) return {KeyringState::NoCollection, {}};
    // A map inside a reply arrives still marshalled as a QDBusArgument, so it needs qdbus_cast
    // rather than a plain toMap().
    const QVariantMap values = qdbus_cast<QVariantMap>(found.values.front());
    const QString label = values.value(QStringLiteral("Label")).toString();
    // A missing Locked property reads as false and gives Ready; a missing Label leaves the label
    // empty.
    if (values.value(QStringLiteral("Locked")).toBool()) return {KeyringState::Locked, label};
    return {KeyringState::Ready, label};
}

}  // namespace login
