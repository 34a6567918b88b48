// The last statements run on one database, newest last, in a file only its user can read.
#pragma once

#include <QString>
#include <QStringList>

namespace query {

inline constexpr int kHistoryLength = 200;

class QueryHistory {
  public:
    // The history of `database` (its password-free name), in the per-user data folder.
    explicit QueryHistory(const QString& database);

    const QStringList& statements() const { return statements_; }
    // Appends the statement (once: a repeat moves to the end), keeps the last kHistoryLength and
    // writes the file. Throws Failure when it cannot be written.
    void add(const QString& statement);

    QString fileName() const { return fileName_; }

  private:
    QString fileName_;
    QStringList statements_;
};

}  // namespace query
