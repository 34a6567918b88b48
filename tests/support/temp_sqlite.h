// A real SQLite file in a temporary folder, made from SQL text, for tests.
#pragma once

#include <QTemporaryDir>
#include <string>

namespace testsupport {

class TempSqlite {
  public:
    // Creates `name` (default "test.db") in a fresh folder and runs `sql` in it.
    explicit TempSqlite(const std::string& sql, const std::string& name = "test.db");
    const std::string& path() const { return path_; }
    // Runs more SQL on the file through a connection of its own (another "user").
    void exec(const std::string& sql) const;
    // The first column of the first row of a query, as text ("" for NULL or no row).
    std::string scalar(const std::string& sql) const;

  private:
    QTemporaryDir dir_;
    std::string path_;
};

}  // namespace testsupport
