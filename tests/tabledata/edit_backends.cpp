/*
 * Builds the same two small tables on SQLite, PostgreSQL and MariaDB and hides the SQL dialect of
 * each behind one interface. A test picks a kind, makeBackend constructs the matching class, and
 * its constructor creates and fills the tables before open() is called. SQL run through exec() and
 * scalar() goes straight to the temporary file or through the scratch object's other() connection,
 * while open() connects separately through dbclient or openKolva.
 */
#include "tests/tabledata/edit_backends.h"

#include "tests/dbclient/server_test_support.h"
#include "tests/support/temp_sqlite.h"

namespace edittest {

namespace {

// Column b is left out of the insert, so it starts as NULL in each row.
constexpr char kRows[] =
    "INSERT INTO {t} (id, txt, n) VALUES (1, 'one', 1), (2, 'two', 2), (3, 'three', 3);"
    "INSERT INTO {u} VALUES (1, 'u1');";

// Searches from the start after each replacement until no mark is left, so a name returned by the
// backend must not itself contain the mark. On PostgreSQL "{t}" becomes "kv_edits.t", on SQLite
// plain "t".
std::string withNames(std::string sql, const EditBackend& backend) {
    for (const char* table : {"t", "u"}) {
        const std::string mark = std::string("{") + table + "}";
        for (auto at = sql.find(mark); at != std::string::npos; at = sql.find(mark))
            sql.replace(at, mark.size(), backend.name(table));
    }
    return sql;
}

class SqliteBackend : public EditBackend {
  public:
    SqliteBackend()
        : file_(
              "create table t (id integer primary key, txt text, b blob, n integer check (n > 0));"
              "create table u (id integer primary key, v text);",
              "edits.db") {
        // The virtual name() is reached during construction here; it resolves to this class's own
        // override, and file_ is already built.
        exec(withNames(kRows, *this));
    }
    std::shared_ptr<dbclient::DbDatabase> open() override {
        session_ = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        return session_->Connect(file_.path(), "/", 0);
    }
    void exec(const std::string& sql) const override { file_.exec(sql); }
    std::string scalar(const std::string& sql) const override { return file_.scalar(sql); }
    std::string name(const std::string& table) const override { return table; }
    std::string zeroBytes(std::size_t count) const override {
        return "zeroblob(" + std::to_string(count) + ")";
    }
    // Compares hex text, since || yields text in SQLite: 2 zeros and "AB" give '0000AB'. hex()
    // writes capitals, so the digits passed in must be capitals too.
    std::string bytesAre(std::size_t zeros, const std::string& hex) const override {
        return "hex(b) = hex(zeroblob(" + std::to_string(zeros) + ")) || '" + hex + "'";
    }

  private:
    testsupport::TempSqlite file_;
    std::shared_ptr<dbclient::DbSession> session_;
};

class PostgresBackend : public EditBackend {
  public:
    PostgresBackend() {
        // Explicit ids do not advance a serial's sequence, so setval makes the next generated id 4
        // instead of a colliding 1. The grants come last because ALL TABLES covers only tables
        // that already exist.
        exec(
            "CREATE TABLE kv_edits.t (id serial PRIMARY KEY, txt text, b bytea, n integer CHECK (n > 0));"
            "CREATE TABLE kv_edits.u (id integer PRIMARY KEY, v text);" +
            withNames(kRows, *this) +
            "SELECT setval('kv_edits.t_id_seq', 3);"
            "GRANT USAGE ON SCHEMA kv_edits TO kolva;"
            "GRANT ALL ON ALL TABLES IN SCHEMA kv_edits TO kolva;"
            "GRANT ALL ON ALL SEQUENCES IN SCHEMA kv_edits TO kolva;");
    }
    std::shared_ptr<dbclient::DbDatabase> open() override {
        return servertest::openKolva(servertest::Server::PostgreSQL);
    }
    void exec(const std::string& sql) const override { scratch_.other().exec(sql); }
    std::string scalar(const std::string& sql) const override { return scratch_.other().scalar(sql); }
    std::string name(const std::string& table) const override { return "kv_edits." + table; }
    std::string zeroBytes(std::size_t count) const override {
        return "decode(repeat('00', " + std::to_string(count) + "), 'hex')";
    }
    std::string bytesAre(std::size_t zeros, const std::string& hex) const override {
        return "b = decode(repeat('00', " + std::to_string(zeros) + ") || '" + hex + "', 'hex')";
    }

  private:
    servertest::Scratch scratch_{servertest::Server::PostgreSQL, "kv_edits"};
    servertest::PoolerCrowd crowd_;
};

class MariaDbBackend : public EditBackend {
  public:
    MariaDbBackend() {
        // No counter needs setting here: AUTO_INCREMENT moves past explicitly inserted ids by
        // itself.
        exec(
            "CREATE TABLE kv_edits.t (id INT AUTO_INCREMENT PRIMARY KEY, txt LONGTEXT, b LONGBLOB,"
            " n INT CHECK (n > 0));"
            "CREATE TABLE kv_edits.u (id INT PRIMARY KEY, v TEXT);" +
            withNames(kRows, *this));
    }
    std::shared_ptr<dbclient::DbDatabase> open() override {
        return servertest::openKolva(servertest::Server::MariaDB);
    }
    void exec(const std::string& sql) const override { scratch_.other().exec(sql); }
    std::string scalar(const std::string& sql) const override {
        const std::string value = scratch_.other().scalar(sql);
        // NULL and an empty text therefore look the same to the caller.
        return value == "<null>" ? std::string() : value;
    }
    std::string name(const std::string& table) const override { return "kv_edits." + table; }
    std::string zeroBytes(std::size_t count) const override {
        return "REPEAT(X'00', " + std::to_string(count) + ")";
    }
    std::string bytesAre(std::size_t zeros, const std::string& hex) const override {
        return "b = CONCAT(REPEAT(X'00', " + std::to_string(zeros) + "), X'" + hex + "')";
    }

  private:
    servertest::Scratch scratch_{servertest::Server::MariaDB, "kv_edits"};
};

}  // namespace

// The test suite uses these as parameter names, so they must stay unique and free of spaces and
// punctuation.
std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::Sqlite:
            return "SQLite";
        case Kind::Postgres:
            return "PostgreSQL";
        case Kind::MariaDb:
            return "MariaDB";
    }
    return "unknown";
}

// The server backends use the fixed name kv_edits, so a test replacing its backend resets the old
// one before calling this.
std::unique_ptr<EditBackend> makeBackend(Kind kind) {
    switch (kind) {
        case Kind::Sqlite:
            return std::make_unique<SqliteBackend>();
        case Kind::Postgres:
            return std::make_unique<PostgresBackend>();
        case Kind::MariaDb:
            return std::make_unique<MariaDbBackend>();
    }
    return nullptr;
}

}  // namespace edittest
