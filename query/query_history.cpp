/*
 * Keeps the statements run on one database as a JSON array of strings, one file per database. The
 * constructor works out the file's name and loads what is there; adding a statement changes the
 * list in memory and then rewrites the whole file. Both trim from the front, so the oldest
 * statements go first. A file that cannot be read gives an empty list, while one that cannot be
 * written throws.
 */
#include "query/query_history.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include "failure/failure.h"

namespace query {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString historyFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/history");
}

}  // namespace

QueryHistory::QueryHistory(const QString& database) {
    // The name of a database may hold any character; its hash makes a file name of it.
    const QByteArray key = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256).toHex();
    fileName_ =
        historyFolder() + QLatin1Char('/') + QString::fromLatin1(key.left(32)) + QStringLiteral(".json");
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) return;
    // Text that is not a JSON array parses to an empty one, and entries that are not strings are
    // skipped.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array())
        if (value.isString()) statements_ << value.toString();
    while (statements_.size() > kHistoryLength) statements_.removeFirst();
}

void QueryHistory::add(const QString& statement) {
    // With 200 statements held, a new one makes 201 and the first is dropped; a repeat leaves the
    // count at 200.
    statements_.removeAll(statement);
    statements_ << statement;
    while (statements_.size() > kHistoryLength) statements_.removeFirst();

    if (!QDir().mkpath(historyFolder()))
        throw Failure(75, "could not make the folder " + historyFolder().toStdString());
    // A folder needs the execute bit to be entered on Unix, which a plain file does not.
    QFile::setPermissions(historyFolder(), kOwnerOnly | QFileDevice::ExeOwner);
    QFile file(fileName_);
    // Made readable by its user alone before a statement is in it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly) ||
        !file.setPermissions(kOwnerOnly))
        throw Failure(75, "could not write the statement history " + fileName_.toStdString());
    const QByteArray text = QJsonDocument(QJsonArray::fromStringList(statements_)).toJson();
    // The write is buffered, so a full disk may show up no earlier than the flush.
    if (file.write(text) != text.size() || !file.flush())
        throw Failure(75, "could not write the statement history " + fileName_.toStdString());
}

}  // namespace query
