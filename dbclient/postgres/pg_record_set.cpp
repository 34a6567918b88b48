#include "dbclient/postgres/pg_record_set.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "dbclient/lost_connection.h"
#include "dbclient/lost_transaction.h"
#include "dbclient/paged_record_set.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_cursor.h"
#include "dbclient/postgres/pg_database.h"
#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_query_order.h"
#include "dbclient/postgres/pg_server_role.h"
#include "dbclient/postgres/pg_table_info.h"
#include "dbclient/postgres/pg_table_query.h"
#include "dbclient/postgres/pg_values.h"
#include "dbclient/row_view.h"
#include "dbclient/text_util.h"
#include "dbclient/write_scope.h"

namespace dbclient::postgres {

namespace {

const char* const kChangedByOthers =
    "the row was changed or removed by someone else since it was read; nothing was written";
const char* const kReadFailure = "cannot read the rows";

// Plain and partitioned tables have row identities; views, foreign tables and other queries do not.
bool hasIdentity(const TableInfo& table) {
    return table.kind == 'r' || (table.kind == 'p' && !table.keys.empty());
}

std::string placeholders(std::size_t from, std::size_t count) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back("$" + std::to_string(from + i));
    return joined(items, ", ");
}

std::vector<Field> fieldsOf(const PgConnection& connection, const std::string& select, Replay replay,
                            const TypeNames& known);

// The types whose own order is total and cheap to sort by; a column of any other type (json, a
// geometric type, one of the user's) is ordered by its text.
bool sortsByItself(const std::string& type) {
    static const std::set<std::string, std::less<>> types{"bigint",
                                                          "integer",
                                                          "smallint",
                                                          "numeric",
                                                          "double precision",
                                                          "real",
                                                          "boolean",
                                                          "text",
                                                          "character varying",
                                                          "character",
                                                          "name",
                                                          "bytea",
                                                          "uuid",
                                                          "oid",
                                                          "date",
                                                          "timestamp without time zone",
                                                          "timestamp with time zone",
                                                          "time without time zone",
                                                          "time with time zone",
                                                          "interval",
                                                          "money",
                                                          "inet",
                                                          "cidr",
                                                          "macaddr",
                                                          "bit",
                                                          "bit varying",
                                                          "jsonb",
                                                          "pg_lsn",
                                                          "\"char\""};
    return types.contains(type);
}

// A query without row identity in one order on every run, column after column: what a pooler's
// next transaction reads, in whichever server session, lines up with what the last one read. A
// query that orders its own rows keeps its order (a sorted subquery is not flattened into the read).
std::string orderedRead(const std::string& source, const std::vector<Field>& fields) {
    if (fields.empty() || ordersItsRows(source)) return "SELECT * FROM (" + source + ") AS p";
    std::vector<std::string> names, order;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        names.push_back("k" + std::to_string(i + 1));
        order.push_back(sortsByItself(fields[i].typeName) ? names.back()
                                                          : names.back() + "::text COLLATE \"C\"");
    }
    return "SELECT * FROM (" + source + ") AS p(" + joined(names, ", ") + ") ORDER BY " + joined(order, ", ");
}

class PgRecordSet final : public PagedRecordSet {
  public:
    // A table with identity: key columns (or ctid) and xmin are read ahead of the table's own.
    // A sorted set's rows carry the sort column's value ahead of their identity, to page by both.
    PgRecordSet(std::shared_ptr<PgDatabase> database, std::vector<Field> fields,
                std::vector<std::string> quotedFields, TableInfo table, RowView view = {})
        : PagedRecordSet(std::move(fields), true, PagingLimits::withFirstRead(database->firstReadRows())),
          database_(std::move(database)),
          connection_(database_->connection()),
          quotedFields_(std::move(quotedFields)),
          table_(std::move(table)),
          view_(std::move(view)) {
        checkColumns(view_, this->fields().size());
        configure();
    }

    // Any other query: read-only, paged by position. `replay`: whether the query is one of ours
    // (a table or view read) and so may be sent again after a lost connection.
    PgRecordSet(std::shared_ptr<PgDatabase> database, std::vector<Field> fields, std::string source,
                char kind, Replay replay)
        : PagedRecordSet(std::move(fields), false, PagingLimits::withFirstRead(database->firstReadRows())),
          database_(std::move(database)),
          connection_(database_->connection()),
          table_(TableInfo{{}, kind, {}, {}, {}, false, {}}),
          source_(std::move(source)),
          replay_(replay),
          cursor_(std::make_unique<PgCursor>(connection_, "SELECT * FROM (" + source_ + ") AS q", replay,
                                             orderedRead(source_, this->fields()))) {}

    void begin() {
        guarded([&] { start(); });
    }

    // Begins over a guess at the table (what its description has just found): the first page is
    // read by the guessed key, and the table looked up again in the same round trip. The lookup
    // runs after the read and in its transaction, while the read's lock on the table keeps its
    // definition from changing, so it tells what the read really read. False when the guess was
    // wrong or the read failed (a savepoint keeps the user's transaction as it was): the caller
    // then opens the table the long way, which meets any failure as it always did.
    // With `origins`, where the columns came from when this table was last opened, the read's
    // own columns are checked against those instead, as every later page's are: no lookup.
    bool beginWithGuess(const std::vector<ColumnOrigin>* origins = nullptr) {
        return guarded([&] {
            const PgPipeline::Query lookup = tableLookup(table_.quotedName);
            // A connection lost meanwhile is found, and made again or reported, as by the lookup alone.
            connection_->prepareToSend(lookup.what);
            const bool nested = connection_->inTransaction();
            const WriteScope::Statements scope = WriteScope::savepoint();
            std::vector<PgParam> params;
            std::vector<PgPipeline::Query> queries;
            if (nested) queries.push_back({scope.begin, {}, kReadFailure});
            queries.push_back({pageSql(nullptr, 0, firstReadRows(), false, params), params, kReadFailure});
            if (!origins) queries.push_back(lookup);
            if (nested) queries.push_back({scope.commit, {}, kReadFailure});
            bool saved = false;
            PgResultPtr rows;
            std::optional<TableInfo> now;
            try {
                PgPipeline pipeline(*connection_, std::move(queries));
                if (nested) pipeline.next();
                saved = nested;
                rows = pipeline.next();
                if (!origins) now = tableInfoOf(*connection_, pipeline.next().get());
                if (nested) pipeline.next();
            } catch (const PgLostConnection& lost) {
                // Outside a transaction a read whose answer was lost is asked for again.
                if (nested || !lost.sent) throw;
                return false;
            } catch (const PgServerFailure&) {
                if (saved)
                    for (const std::string& undo : scope.undo) connection_->tidy(undo);
                if (connection_->cancelRequested()) throw;
                return false;
            }
            if (origins) {
                origins_ = *origins;
                if (!asRead(rows.get(), hidden_)) {
                    origins_.clear();
                    return false;
                }
            } else if (now != table_) {
                return false;
            }
            firstPage_ = std::move(rows);
            start();
            return true;
        });
    }

    std::shared_ptr<DbDatabase> database() const override { return database_; }
    // The table and where its columns came from, once the first read has found that.
    OpenedTable opened() const { return {table_, origins_}; }

  protected:
    std::vector<StoredRow> readForward(const RowKey* after, std::int64_t skip, int limit) override {
        return guarded([&] { return read(after, skip, limit, false); });
    }
    std::vector<StoredRow> readBackward(const RowKey* before, std::int64_t skip, int limit) override {
        return guarded([&] { return read(before, skip, limit, true); });
    }
    std::int64_t countAll() override {
        return guarded([&] {
            const std::string from = isReadOnly() ? "(" + source_ + ") AS q" : table_.quotedName + " AS t";
            BoundSql sql(true);
            const std::string filter = filterCondition(view_, dialect(), sql);
            std::vector<PgParam> params;
            for (const Value& value : sql.values()) params.push_back(toParam(value));
            const PgResultPtr result =
                connection_->exec("SELECT count(*) FROM " + from + (filter.empty() ? "" : " WHERE " + filter),
                                  params, "cannot count the rows", replay_);
            return static_cast<std::int64_t>(std::stoll(PQgetvalue(result.get(), 0, 0)));
        });
    }

    std::optional<StoredRow> readMatch(const RowSearch& search, const SearchRange& range) override {
        return guarded([&] {
            std::vector<PgParam> params;
            const std::string sql = viewPageSql(range, &search, 0, 1, search.backward, params);
            const PgResultPtr result = connection_->exec(sql, params, kReadFailure, replay_);
            std::vector<StoredRow> rows = rowsOf(result.get());
            return rows.empty() ? std::nullopt : std::optional<StoredRow>(std::move(rows.front()));
        });
    }

    std::int64_t countBefore(const RowKey& key) override {
        return guarded([&] {
            BoundSql sql(true);
            const std::string text = countBeforeSql(view_, viewSql(), key, sql);
            std::vector<PgParam> params;
            for (const Value& value : sql.values()) params.push_back(toParam(value));
            const PgResultPtr result = connection_->exec(text, params, "cannot count the rows", replay_);
            return static_cast<std::int64_t>(std::stoll(PQgetvalue(result.get(), 0, 0)));
        });
    }

    // The row's version (xmin) stands for every column of it: any change by anyone makes a new one.
    RowKey updateRow(const RowKey& key, const std::vector<FieldChange>& changes,
                     const std::vector<Value>& /*original*/) override {
        return guarded([&] {
            std::vector<PgParam> params;
            std::vector<std::string> sets;
            for (const FieldChange& change : changes) {
                params.push_back(toParam(change.edited));
                sets.push_back(quotedFields_.at(static_cast<std::size_t>(change.column)) + " = $" +
                               std::to_string(params.size()));
            }
            const std::string where = bindKey(key, params);
            const std::string sql = "UPDATE " + table_.quotedName + " AS t SET " + joined(sets, ", ") +
                                    " WHERE " + where + " RETURNING " + joined(selectListHidden(), ", ");
            RowKey newKey;
            writeOne(sql, params, "cannot update the row", [&](const PGresult* result) {
                for (std::size_t i = 0; i < hidden_; ++i)
                    newKey.push_back(keyValue(result, 0, static_cast<int>(i)));
            });
            return newKey;
        });
    }

    void deleteRow(const RowKey& key, const std::vector<Value>& /*original*/) override {
        guarded([&] {
            std::vector<PgParam> params;
            const std::string where = bindKey(key, params);
            writeOne("DELETE FROM " + table_.quotedName + " AS t WHERE " + where + " RETURNING 1", params,
                     "cannot delete the row", [](const PGresult*) {});
        });
    }

    void insertRow(const std::vector<std::pair<int, Value>>& values) override {
        guarded([&] {
            std::vector<PgParam> params;
            std::vector<std::string> columns;
            for (const auto& [column, value] : values) {
                columns.push_back(quotedFields_.at(static_cast<std::size_t>(column)));
                params.push_back(toParam(value));
            }
            const std::string sql = columns.empty()
                                        ? "INSERT INTO " + table_.quotedName + " DEFAULT VALUES RETURNING 1"
                                        : "INSERT INTO " + table_.quotedName + " (" + joined(columns, ", ") +
                                              ") VALUES (" + placeholders(1, params.size()) + ") RETURNING 1";
            writeOne(sql, params, "cannot insert the row", [](const PGresult*) {});
        });
    }

    std::optional<std::vector<Field>> rereadFields() override {
        if (isReadOnly()) return std::nullopt;
        return guarded([&] {
            std::optional<TableInfo> now = findTable(*connection_, table_.quotedName);
            if (!now || !hasIdentity(*now)) throw columnsChanged();
            std::vector<Field> fields = now->readable
                                            ? now->fields
                                            : fieldsOf(*connection_, "SELECT * FROM " + now->quotedName,
                                                       Replay::Safe, now->typeNames);
            quotedFields_.clear();
            for (const Field& field : fields)
                quotedFields_.push_back(connection_->quoteIdentifier(field.name));
            table_ = std::move(*now);
            configure();
            origins_.clear();
            return std::optional<std::vector<Field>>(std::move(fields));
        });
    }

    // The whole table in one COPY, which streams the rows as the server finds them instead of a
    // statement a page. COPY takes no bound values, so a filtered set reads by pages, as does one
    // without identity or whose columns' types are not known yet.
    void readEach(const std::function<bool(const std::vector<Value>&)>& each) override {
        if (isReadOnly() || !view_.filters.empty() || origins_.size() != fields().size())
            return PagedRecordSet::readEach(each);
        std::vector<std::string> columns;
        for (const std::string& field : quotedFields_) columns.push_back("t." + field);
        const bool descending = view_.sort && view_.sort->descending;
        const std::string sql = "COPY (SELECT " + joined(columns, ", ") + " FROM " + table_.quotedName +
                                " AS t ORDER BY " + orderList(sortColumn_, keyExprs_, descending) +
                                ") TO STDOUT";
        std::vector<Value> row(fields().size());
        std::string field;
        bool going = true;
        guarded([&] {
            try {
                connection_->copyOut(sql, kReadFailure, [&](std::string_view line) {
                    if (!going) return;
                    std::size_t at = 0;
                    for (std::size_t c = 0; c < row.size(); ++c) {
                        if (at > line.size()) throw columnsChanged();
                        row[c] = copyField(line, at, field)
                                     ? readValue(field.c_str(), field.size(), origins_[c].type)
                                     : Value(Null{});
                    }
                    if (at <= line.size()) throw columnsChanged();
                    going = each(row);
                });
            } catch (const PgServerFailure& failure) {
                // undefined_column, undefined_table: the names read are gone.
                if (failure.sqlstate == "42703" || failure.sqlstate == "42P01") throw columnsChanged();
                throw;
            }
        });
    }

    // One field of a line of COPY's text form from `at` on, into `out` without its escapes; false for
    // NULL. Leaves `at` past the tab that ends it (past the end for the last field).
    static bool copyField(std::string_view line, std::size_t& at, std::string& out) {
        out.clear();
        const std::size_t end = std::min(line.find('\t', at), line.size());
        const std::string_view raw = line.substr(at, end - at);
        at = end + 1;
        if (raw == "\\N") return false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // The text up to the next escape in one go.
            const std::size_t slash = std::min(raw.find('\\', i), raw.size());
            out.append(raw.data() + i, slash - i);
            i = slash;
            if (i == raw.size()) break;
            if (i + 1 == raw.size()) {
                out += '\\';
                break;
            }
            const char e = raw[++i];
            switch (e) {
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'v':
                    out += '\v';
                    break;
                case 'x': {
                    int value = 0, digits = 0;
                    while (digits < 2 && i + 1 < raw.size() && hexDigit(raw[i + 1]) >= 0)
                        value = value * 16 + hexDigit(raw[++i]), ++digits;
                    if (digits == 0)
                        out += e;
                    else
                        out += static_cast<char>(value);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        int value = e - '0';
                        for (int digits = 1;
                             digits < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7';
                             ++digits)
                            value = value * 8 + (raw[++i] - '0');
                        out += static_cast<char>(value);
                    } else {
                        out += e;  // \\ and any other character stand for themselves
                    }
            }
        }
        return true;
    }

    std::string readOnlyMessage() const override {
        return table_.kind == 'v' || table_.kind == 'm'
                   ? "the record set is read-only: a view's rows have no identity to write them back by"
                   : "the record set is read-only: its rows have no identity to write them back by";
    }

  private:
    // The identity's columns and the select list, from the table as last looked up.
    void configure() {
        if (view_.sort) sortColumn_ = "t." + quotedFields_.at(static_cast<std::size_t>(view_.sort->column));
        keyExprs_ = table_.keys.empty() ? std::vector<std::string>{"ctid"} : table_.keys;
        const std::vector<std::string> select = selectListHidden();
        hidden_ = select.size();
        selectList_ = joined(select, ", ") + ", t.*";
        keyTuple_ = "(" + joined(keyExprs_, ", ") + ")";
    }

    // Whether the columns of `result` after the first `hidden` are the fields, by name, table,
    // attribute number and type; the first read after the fields were read sets what they are.
    bool asRead(const PGresult* result, std::size_t hidden) {
        const int columns = PQnfields(result);
        if (columns < 0 || static_cast<std::size_t>(columns) != hidden + fields().size()) return false;
        std::vector<ColumnOrigin> origins;
        for (std::size_t i = 0; i < fields().size(); ++i) {
            const int c = static_cast<int>(hidden + i);
            if (fields()[i].name != PQfname(result, c)) return false;
            origins.push_back({PQftable(result, c), PQftablecol(result, c), PQftype(result, c)});
        }
        if (origins_.empty()) origins_ = origins;
        return origins == origins_;
    }

    // Inside the write's own transaction or savepoint, whose lock on the table holds its definition
    // until the write ends: every column read is still there, as it was.
    void requireColumnsAsRead(const std::string& what) {
        try {
            const PgResultPtr shape = connection_->exec(
                "SELECT " + joined(quotedFields_, ", ") + " FROM " + table_.quotedName + " AS t LIMIT 0", {},
                what, Replay::Never);
            if (!asRead(shape.get(), 0)) throw columnsChanged(what);
        } catch (const PgLostConnection&) {
            throw;
        } catch (const PgServerFailure& failure) {
            // undefined_column, undefined_table: the names read are gone.
            if (failure.sqlstate == "42703" || failure.sqlstate == "42P01") throw columnsChanged(what);
            throw;
        }
    }

    template <typename F>
    auto guarded(F&& f) -> decltype(f()) {
        return database_->serverOperation(std::forward<F>(f));
    }

    std::vector<std::string> selectListHidden() const {
        std::vector<std::string> select = keyExprs_;
        if (table_.keys.empty()) select.back() = "ctid::text";
        select.push_back("xmin::text");
        if (sortColumn_) select.insert(select.begin(), *sortColumn_);
        return select;
    }

    RowKey rowIdentity(const RowKey& key) const {
        return sortColumn_ ? RowKey(key.begin() + 1, key.end()) : key;
    }

    ViewDialect dialect() const {
        ViewDialect d;
        d.column = [this](int column) { return "t." + quotedFields_.at(static_cast<std::size_t>(column)); };
        d.contains = [](const std::string& column, const std::string& mark) {
            return column + "::text ILIKE " + mark + " ESCAPE '!'";
        };
        d.nullsSortLow = false;
        return d;
    }

    ViewSql viewSql() const {
        ViewSql how;
        how.dialect = dialect();
        how.columns = fields().size();
        how.sortColumn = sortColumn_;
        how.select = selectList_;
        how.from = table_.quotedName + " AS t";
        how.keys = keyExprs_;
        how.identityCompare = [this](const RowKey& identity, bool after, bool inclusive, BoundSql& sql) {
            const std::string op = std::string(after ? " >" : " <") + (inclusive ? "= " : " ");
            if (table_.keys.empty()) return "ctid" + op + sql.bind(identity.front()) + "::tid";
            // The identity ends with the row's version, which orders nothing.
            std::vector<std::string> marks;
            for (std::size_t i = 0; i + 1 < identity.size(); ++i) marks.push_back(sql.bind(identity[i]));
            return keyTuple_ + op + "(" + joined(marks, ", ") + ")";
        };
        return how;
    }

    // A page of a filtered or sorted set, by the sort value and identity of the row it follows.
    std::string viewPageSql(const RowKey* bound, std::int64_t skip, int limit, bool backward,
                            std::vector<PgParam>& params) const {
        return viewPageSql({bound, !backward, false}, nullptr, skip, limit, backward, params);
    }
    std::string viewPageSql(const SearchRange& range, const RowSearch* search, std::int64_t skip, int limit,
                            bool backward, std::vector<PgParam>& params) const {
        BoundSql sql(true);
        sql.values().resize(params.size(), Value{Null{}});  // the marks go on after those bound already
        const std::string text =
            dbclient::viewPageSql(view_, viewSql(), range, search, backward, sql) + limitText(limit, skip);
        for (std::size_t i = params.size(); i < sql.values().size(); ++i)
            params.push_back(toParam(sql.values()[i]));
        return text;
    }

    // The key columns hold the server's values; ctid and xmin stay in their text form.
    Value keyValue(const PGresult* result, int row, int column) const {
        if (sortColumn_ && column == 0) return readValue(result, row, column);
        if (static_cast<std::size_t>(column) + 1 == hidden_ || table_.keys.empty())
            return PQgetisnull(result, row, column) ? Value(Null{}) : Value(text(result, row, column));
        return readValue(result, row, column);
    }

    // "(k1, k2) = ($n, $n+1) AND xmin = $m": the row as read, and only in the version read.
    std::string bindKey(const RowKey& sortedKey, std::vector<PgParam>& params) const {
        const RowKey key = rowIdentity(sortedKey);
        const std::size_t first = params.size() + 1;
        for (std::size_t i = 0; i + 1 < key.size(); ++i) params.push_back(toParam(key[i]));
        params.push_back(toParam(key.back()));
        std::string tuple = keyTuple_ + " = (" + placeholders(first, key.size() - 1) + ")";
        if (table_.keys.empty()) tuple = "ctid = $" + std::to_string(first) + "::tid";
        return tuple + " AND xmin = $" + std::to_string(first + key.size() - 1) + "::xid";
    }

    // Runs one write that must touch exactly one row. Outside a transaction it gets one of its
    // own, inside the user's it gets a savepoint, so a failed write leaves no trace and the
    // user's transaction stays usable. A write is never sent twice: when the connection goes
    // under it, the failure says whether it was stored (never, unless the loss came during its
    // own COMMIT, when nobody can tell).
    template <typename OnRow>
    void writeOne(const std::string& sql, const std::vector<PgParam>& params, const std::string& what,
                  OnRow onRow) {
        refuseWriteInLostTransaction(connection_->transaction(), what);
        bool nested = false;
        bool committing = false;
        try {
            // The server's role is read from the live connection: a lost one is made again first,
            // and what a failed attempt to make it left behind says nothing.
            connection_->prepareToSend(what);
            refuseWriteOnStandby(connection_->raw(), what);
            nested = connection_->inTransaction();
            // The server ended the user's transaction without a word to us: a write of its own
            // now would commit on its own while a transaction is shown open.
            if (connection_->transaction().state() == TransactionState::Open && !nested)
                throw failures::component(what + ": nothing was written");
            WriteScope scope(
                [&](const std::string& step, const std::string& why) { connection_->command(step, why); },
                WriteScope::forWrite(nested, "BEGIN"),
                [&] { return PQstatus(connection_->raw()) != CONNECTION_BAD; });
            requireColumnsAsRead(what);
            const PgResultPtr result = connection_->exec(sql, params, what, Replay::Never);
            if (PQntuples(result.get()) != 1) throw failures::component(kChangedByOthers);
            onRow(result.get());
            connection_->throwIfCancelled(what);
            committing = !nested;
            scope.commit();
        } catch (const PgLostConnection& lost) {
            if (lost.transactionLost || nested) throw;
            if (committing && lost.sent)
                throw PgLostConnection(
                    what +
                        ": the connection to the server was lost while the change was being "
                        "committed, so whether it was stored is not known; refresh to see",
                    true, false);
            throw PgLostConnection(what +
                                       ": the connection to the server was lost before the change was "
                                       "committed, so the server rolled it back; nothing was written",
                                   true, false);
        }
    }

    void resetReads() override {
        if (cursor_) cursor_->reset();
    }

    std::vector<StoredRow> read(const RowKey* bound, std::int64_t skip, int limit, bool backward) {
        PgResultPtr result = std::move(firstPage_);
        if (result && (bound || skip != 0 || limit != firstReadRows() || backward)) result.reset();
        if (!result) result = cursor_ ? cursor_->fetch(skip, limit) : readByKey(bound, skip, limit, backward);
        return rowsOf(result.get());
    }

    std::vector<StoredRow> rowsOf(const PGresult* r) {
        const int rows = PQntuples(r);
        const std::size_t hidden = isReadOnly() ? 0 : hidden_;
        if (!isReadOnly() && !asRead(r, hidden)) throw columnsChanged();
        const int columns = PQnfields(r);
        std::vector<StoredRow> out(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            StoredRow& row = out[static_cast<std::size_t>(i)];
            row.key.reserve(hidden);
            for (std::size_t k = 0; k < hidden; ++k) row.key.push_back(keyValue(r, i, static_cast<int>(k)));
            row.values.reserve(static_cast<std::size_t>(columns) - hidden);
            for (int c = static_cast<int>(hidden); c < columns; ++c) row.values.push_back(readValue(r, i, c));
        }
        return out;
    }

    // Rows in key order after (or before) a row's identity: the same page whatever others insert
    // elsewhere, and a deep page found through the key's index.
    PgResultPtr readByKey(const RowKey* bound, std::int64_t skip, int limit, bool backward) const {
        std::vector<PgParam> params;
        const std::string sql = pageSql(bound, skip, limit, backward, params);
        return connection_->exec(sql, params, kReadFailure, replay_);
    }
    std::string pageSql(const RowKey* bound, std::int64_t skip, int limit, bool backward,
                        std::vector<PgParam>& params) const {
        if (!view_.plain()) return viewPageSql(bound, skip, limit, backward, params);
        std::string sql = "SELECT " + selectList_ + " FROM " + table_.quotedName + " AS t";
        if (bound) {
            const std::size_t keyCount = bound->size() - 1;
            for (std::size_t i = 0; i < keyCount; ++i) params.push_back(toParam((*bound)[i]));
            if (table_.keys.empty())
                sql += std::string(" WHERE ctid ") + (backward ? "<" : ">") + " $1::tid";
            else
                sql += " WHERE " + keyTuple_ + (backward ? " < (" : " > (") + placeholders(1, keyCount) + ")";
        }
        std::vector<std::string> order = keyExprs_;
        if (backward)
            for (std::string& column : order) column += " DESC";
        sql += " ORDER BY " + joined(order, ", ") + limitText(limit, skip);
        return sql;
    }

    const std::shared_ptr<PgDatabase> database_;
    const std::shared_ptr<PgConnection> connection_;
    std::vector<std::string> quotedFields_;
    TableInfo table_;
    const RowView view_;
    std::optional<std::string> sortColumn_;
    const std::string source_;
    const Replay replay_ = Replay::Safe;
    // Only for a record set without identity.
    const std::unique_ptr<PgCursor> cursor_;
    // The first page, read with the lookup that confirmed the guess it was read by.
    PgResultPtr firstPage_;
    std::vector<std::string> keyExprs_;
    std::string keyTuple_;
    std::string selectList_;
    std::size_t hidden_ = 0;
    std::vector<ColumnOrigin> origins_;  // of the fields, as the first read after opening found them
};

// The fields of a query, from a read of no rows, with the types as the server names them: from
// `known` when it names them all, else asked for.
std::vector<Field> fieldsOf(const PgConnection& connection, const std::string& select, Replay replay,
                            const TypeNames& known) {
    const PgResultPtr empty = connection.exec(select + " LIMIT 0", {}, "cannot open the record set", replay);
    const PGresult* r = empty.get();
    std::vector<Field> fields;
    std::string oids = "{";
    bool allKnown = true;
    for (int i = 0; i < PQnfields(r); ++i) {
        const auto type = known.find(PQftype(r, i));
        allKnown = allKnown && type != known.end();
        fields.push_back({PQfname(r, i), type != known.end() ? type->second : std::string()});
        oids += (i ? "," : "") + std::to_string(PQftype(r, i));
    }
    oids += "}";
    if (allKnown) return fields;
    const PgResultPtr names = connection.exec(
        "SELECT pg_catalog.format_type(o, NULL) FROM unnest($1::oid[]) WITH ORDINALITY AS u(o, n) ORDER BY n",
        {{oids}}, "cannot read the field types");
    for (int i = 0; i < PQntuples(names.get()) && i < static_cast<int>(fields.size()); ++i)
        fields[static_cast<std::size_t>(i)].typeName = text(names.get(), i, 0);
    return fields;
}

// A record set over a table with identity; a user who may read the whole table gets its columns
// as the catalog has them, anyone else the server's own answer to a read.
std::shared_ptr<PgRecordSet> tableRecordSet(const std::shared_ptr<PgDatabase>& database, TableInfo table,
                                            const RowView& view) {
    const PgConnection& connection = *database->connection();
    std::vector<Field> fields = table.readable ? table.fields
                                               : fieldsOf(connection, "SELECT * FROM " + table.quotedName,
                                                          Replay::Safe, table.typeNames);
    std::vector<std::string> quoted;
    for (const Field& field : fields) quoted.push_back(connection.quoteIdentifier(field.name));
    return std::make_shared<PgRecordSet>(database, std::move(fields), std::move(quoted), std::move(table),
                                         view);
}

}  // namespace

std::shared_ptr<RecordSet> openPgRecordSet(const std::shared_ptr<PgDatabase>& database,
                                           const std::string& sql, const RowView& view) {
    const PgConnection& connection = *database->connection();
    std::optional<TableInfo> table;
    if (const auto chain = tableOfSelectAll(sql)) {
        // The table just described, or else the one opened last (now sorted or filtered anew):
        // opened on what is known of it, and checked in the first read.
        std::optional<OpenedTable> again = database->takeOpened(*chain);
        if (auto guess = database->takeDescribed(*chain); guess && guess->readable && hasIdentity(*guess)) {
            auto set = tableRecordSet(database, std::move(*guess), view);
            if (set->beginWithGuess()) {
                database->rememberOpened(set->opened());
                return set;
            }
        } else if (again && again->table.readable && !again->origins.empty()) {
            auto set = tableRecordSet(database, std::move(again->table), view);
            if (set->beginWithGuess(&again->origins)) {
                database->rememberOpened(set->opened());
                return set;
            }
        }
        table = findTable(connection, *chain);
        if (!table)
            throw PgServerFailure("cannot open the record set: there is no table or view " + *chain, "42P01",
                                  PgErrorKind::Other);
    }
    if (table && hasIdentity(*table)) {
        auto set = tableRecordSet(database, std::move(*table), view);
        set->begin();
        database->rememberOpened(set->opened());
        return set;
    }
    if (!view.plain())
        throw failures::component("only a table's rows can be sorted or filtered: these have no identity");
    const std::string source = table ? "SELECT * FROM " + table->quotedName : withoutTrailingSemicolons(sql);
    const Replay replay = table ? Replay::Safe : Replay::Never;
    auto set = std::make_shared<PgRecordSet>(database,
                                             fieldsOf(connection, "SELECT * FROM (" + source + ") AS q",
                                                      replay, table ? table->typeNames : TypeNames{}),
                                             source, table ? table->kind : 0, replay);
    set->begin();
    return set;
}

}  // namespace dbclient::postgres
