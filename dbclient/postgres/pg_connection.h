// One libpq connection: statements with bound text parameters, and the server's transaction state.
#pragma once

#include <functional>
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
    // Runs `sql` and hands each row to `onRow` as it arrives (a one-row result), so the caller
    // works while the server still sends the rest.
    void stream(const std::string& sql, const std::vector<PgParam>& params, const std::string& what,
                const std::function<void(const PGresult*)>& onRow) const;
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

// Several queries sent at once in libpq's pipeline mode, so the server works on the next one while
// we read the results of the last. Results come back in order; a failure throws, and the
// destructor reads what is left and leaves pipeline mode.
class PgPipeline {
  public:
    struct Query {
        const char* sql;
        std::vector<PgParam> params;
        std::string what;
    };
    PgPipeline(const PgConnection& connection, std::vector<Query> queries);
    ~PgPipeline();
    PgPipeline(const PgPipeline&) = delete;
    PgPipeline& operator=(const PgPipeline&) = delete;

    PgResultPtr next();

  private:
    void finish() noexcept;

    PGconn* conn_;
    std::vector<Query> queries_;
    std::size_t read_ = 0;
    bool open_ = false;
};

// The text of a field, or nullopt for NULL.
std::optional<std::string> field(const PGresult* result, int row, int column);
std::string text(const PGresult* result, int row, int column);

}  // namespace dbclient::postgres
