// One libpq connection: statements with bound text parameters, and the server's transaction state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbclient/postgres/pg_handles.h"

namespace dbclient::postgres {

// A bound parameter in text form; nullopt is SQL NULL. `binary` sends the bytes as they are (bytea).
struct PgParam {
    std::optional<std::string> text;
    bool binary = false;
};

class PgConnection {
  public:
    explicit PgConnection(PgConnPtr conn) : conn_(std::move(conn)) {}

    // Runs `sql` with `params` bound as $1, $2 ...; throws PgServerFailure naming `what`.
    PgResultPtr exec(const std::string& sql, const std::vector<PgParam>& params = {},
                     const std::string& what = "the query failed") const;
    // Runs one statement without parameters (BEGIN, SAVEPOINT ...).
    void command(const std::string& sql, const std::string& what) const;

    std::string quoteIdentifier(const std::string& name) const;
    bool inTransaction() const;
    int serverVersion() const;
    std::string databaseName() const;
    PGconn* raw() const { return conn_.get(); }

  private:
    PgConnPtr conn_;
};

// The text of a field, or nullopt for NULL.
std::optional<std::string> field(const PGresult* result, int row, int column);
std::string text(const PGresult* result, int row, int column);

}  // namespace dbclient::postgres
