#include "dbclient/mariadb/mariadb_record_set.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include <openssl/evp.h>

#include "dbclient/lost_connection.h"
#include "dbclient/lost_transaction.h"
#include "dbclient/mariadb/mariadb_conflict.h"
#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_cursor.h"
#include "dbclient/mariadb/mariadb_database.h"
#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_names.h"
#include "dbclient/mariadb/mariadb_resolve.h"
#include "dbclient/paged_record_set.h"
#include "dbclient/row_view.h"
#include "dbclient/text_util.h"
#include "dbclient/write_scope.h"

namespace dbclient::mariadb {

namespace {

const char* const kChangedByOthers =
    "the row was changed or removed by someone else since it was read; nothing was written";

std::string textOf(const Value& value) {
    return isNull(value) ? std::string() : toText(value);
}

// The table behind "select * from NAME", as the server resolves NAME.
struct TableInfo {
    std::string type;               // BASE TABLE, VIEW, SEQUENCE ...
    std::string quotedName;         // `schema`.`table`
    std::vector<std::string> keys;  // the identity's columns, in key order; empty: no identity
    ResolvedName resolved;          // its schema and name, as the server spells them
};

// Values longer than this are compared on the server by their hash, not sent back whole.
constexpr std::size_t kSentWhole = 256;

std::string sha256Hex(const unsigned char* bytes, std::size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes, size, digest, &length, EVP_sha256(), nullptr) != 1)
        throw failures::component("cannot compute the hash of a value");
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

// A condition that `column` still holds `original`, NULL-safe, with its bound values appended to
// `params`. A long text or byte string is compared by its SHA-256, the text as the client reads
// it (utf8mb4).
std::string stillHolds(const std::string& column, const Value& original, std::vector<Value>& params) {
    if (const auto* text = std::get_if<std::string>(&original); text && text->size() > kSentWhole) {
        params.push_back(sha256Hex(reinterpret_cast<const unsigned char*>(text->data()), text->size()));
        return "SHA2(CONVERT(" + column + " USING utf8mb4), 256) = ?";
    }
    if (const auto* blob = std::get_if<Blob>(&original); blob && blob->bytes.size() > kSentWhole) {
        params.push_back(sha256Hex(blob->bytes.data(), blob->bytes.size()));
        return "SHA2(" + column + ", 256) = ?";
    }
    params.push_back(original);
    return column + " <=> ?";
}

// The primary key, else the narrowest unique key whose columns are all NOT NULL (a NULL in a
// unique key does not single out a row).
std::vector<std::string> identityOf(const Connection& connection, const ResolvedName& table) {
    // The order by position matters, because the columns are appended to their key in the order of
    // the rows. Both results are then filtered by exact spelling, since the catalog compares names
    // without regard to case and could return the rows of a table that differs in case alone.
    const Rows indexes = connection.run(
        "SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME, SEQ_IN_INDEX FROM information_schema.STATISTICS"
        " WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND NON_UNIQUE = 0 ORDER BY INDEX_NAME, SEQ_IN_INDEX",
        {table.schema, table.name}, "cannot read the table's keys");
    const Rows columns = connection.run(
        "SELECT TABLE_NAME, COLUMN_NAME, IS_NULLABLE FROM information_schema.COLUMNS"
        " WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
        {table.schema, table.name}, "cannot read the table's columns");
    std::map<std::string, bool> nullable;
    for (const auto& row : columns.rows)
        if (textOf(row[0]) == table.name) nullable[textOf(row[1])] = textOf(row[2]) == "YES";
    std::map<std::string, std::vector<std::string>> keys;
    for (const auto& row : indexes.rows)
        if (textOf(row[0]) == table.name) keys[textOf(row[1])].push_back(textOf(row[2]));
    // No check for NULL is needed here, as primary key columns are NOT NULL by definition.
    if (const auto primary = keys.find("PRIMARY"); primary != keys.end()) return primary->second;
    const std::vector<std::string>* best = nullptr;
    for (const auto& [name, list] : keys) {
        // A column missing from the map counts as nullable, which rules its key out.
        const bool notNull = std::all_of(list.begin(), list.end(), [&](const std::string& column) {
            const auto found = nullable.find(column);
            return found != nullable.end() && !found->second;
        });
        // The strict comparison leaves a tie to the key whose name sorts first. With by_pair (a,
        // b), by_code (code) and by_mail (mail), where mail may be NULL, by_mail is ruled out and
        // by_code wins with one column against two.
        if (notNull && (!best || list.size() < best->size())) best = &list;
    }
    // `best` points into the local map, so the list is copied out before the map goes away. An
    // empty result makes the record set read-only.
    return best ? *best : std::vector<std::string>{};
}

std::vector<Field> fieldsOf(const Connection& connection, const std::string& select);

class MariaDbRecordSet final : public PagedRecordSet {
  public:
    // A table with identity: its key columns are read ahead of the table's own.
    // A sorted set's rows carry the sort column's value ahead of their key, to page by both.
    MariaDbRecordSet(std::shared_ptr<MariaDbDatabase> database, std::vector<Field> fields, TableInfo table,
                     RowView view = {})
        : PagedRecordSet(std::move(fields), true, PagingLimits::withFirstRead(database->firstReadRows())),
          database_(std::move(database)),
          connection_(database_->connection()),
          table_(std::move(table)),
          view_(std::move(view)) {
        checkColumns(view_, this->fields().size());
        configure();
    }

    // Any other query: read-only, paged by position.
    // `derived`: whether the query can be read as a derived table, which is how it is counted.
    MariaDbRecordSet(std::shared_ptr<MariaDbDatabase> database, std::vector<Field> fields, std::string source,
                     std::string type, bool derived)
        : PagedRecordSet(std::move(fields), false, PagingLimits::withFirstRead(database->firstReadRows())),
          database_(std::move(database)),
          connection_(database_->connection()),
          table_(TableInfo{std::move(type), {}, {}, {}}),
          source_(std::move(source)),
          derived_(derived),
          // Run as it stands: the server drops the ORDER BY of a derived table without a LIMIT, and
          // the fields, read first, have shown it to return rows. A table or view read is ours and
          // may run again; the user's other SQL never does.
          cursor_(std::make_unique<Cursor>(connection_, source_, !table_.type.empty())) {}

    void begin() {
        // Kept apart from the constructor, so that start runs on a complete object. openRecordSet
        // calls this once before it hands the record set out.
        database_->serverOperation([&] { start(); });
    }

    std::shared_ptr<DbDatabase> database() const override { return database_; }

  private:
    // A run of its own, read to the end a few thousand rows at a time and counted.
    std::int64_t countByReading() const {
        constexpr int kChunk = 10000;
        Cursor counter(connection_, source_, false);
        std::int64_t count = 0;
        for (;;) {
            const auto rows = counter.fetch(count, kChunk);
            count += static_cast<std::int64_t>(rows.size());
            if (static_cast<int>(rows.size()) < kChunk) return count;
        }
    }

  protected:
    std::vector<StoredRow> readForward(const RowKey* after, std::int64_t skip, int limit) override {
        return database_->serverOperation([&] { return read(after, skip, limit, false); });
    }
    std::vector<StoredRow> readBackward(const RowKey* before, std::int64_t skip, int limit) override {
        return database_->serverOperation([&] { return read(before, skip, limit, true); });
    }
    std::int64_t countAll() override {
        if (isReadOnly() && !derived_) return database_->serverOperation([&] { return countByReading(); });
        return database_->serverOperation([&] {
            const std::string from = isReadOnly() ? "(" + source_ + ") AS q" : table_.quotedName + " AS t";
            BoundSql sql(false);
            const std::string filter = filterCondition(view_, dialect(), sql);
            const Rows rows =
                connection_->run("SELECT COUNT(*) FROM " + from + (filter.empty() ? "" : " WHERE " + filter),
                                 sql.values(), "cannot count the rows");
            return std::get<std::int64_t>(rows.rows.at(0).at(0));
        });
    }

    std::optional<StoredRow> readMatch(const RowSearch& search, const SearchRange& range) override {
        return database_->serverOperation([&] {
            std::vector<StoredRow> rows = rowsOf(readView(range, &search, 0, 1, search.backward));
            return rows.empty() ? std::nullopt : std::optional<StoredRow>(std::move(rows.front()));
        });
    }

    std::int64_t countBefore(const RowKey& key) override {
        return database_->serverOperation([&] {
            BoundSql sql(false);
            const Rows rows = connection_->run(countBeforeSql(view_, viewSql(), key, sql), sql.values(),
                                               "cannot count the rows");
            return std::get<std::int64_t>(rows.rows.at(0).at(0));
        });
    }

    RowKey updateRow(const RowKey& key, const std::vector<FieldChange>& changes,
                     const std::vector<Value>& original) override {
        return database_->serverOperation([&] {
            std::vector<Value> params;
            std::vector<std::string> sets;
            for (const FieldChange& change : changes) {
                sets.push_back(quotedFields_.at(static_cast<std::size_t>(change.column)) + " = ?");
                params.push_back(change.edited);
            }
            // Only if no one else changed any field of the row since it was read.
            std::string where = keyCondition(rowIdentity(key), params);
            where += unchanged(original, params);
            writeOne("UPDATE " + table_.quotedName + " AS t SET " + joinedSets(sets) + " WHERE " + where,
                     params, "cannot update the row");
            RowKey newKey = key;
            const std::size_t first = sortColumn_ ? 1 : 0;
            for (const FieldChange& change : changes) {
                if (view_.sort && change.column == view_.sort->column) newKey[0] = change.edited;
                for (std::size_t k = 0; k < table_.keys.size(); ++k)
                    if (fields().at(static_cast<std::size_t>(change.column)).name == table_.keys[k])
                        newKey[first + k] = change.edited;
            }
            return newKey;
        });
    }

    void deleteRow(const RowKey& key, const std::vector<Value>& original) override {
        database_->serverOperation([&] {
            std::vector<Value> params;
            std::string where = keyCondition(rowIdentity(key), params);
            where += unchanged(original, params);
            writeOne("DELETE t FROM " + table_.quotedName + " AS t WHERE " + where, params,
                     "cannot delete the row");
        });
    }

    void insertRow(const std::vector<std::pair<int, Value>>& values) override {
        database_->serverOperation([&] {
            std::vector<Value> params;
            std::vector<std::string> columns, marks;
            // Columns that are not given are left out of the statement and get the server's
            // defaults. With no values at all it reads "() VALUES ()", which MariaDB accepts as a
            // row of defaults.
            for (const auto& [column, value] : values) {
                columns.push_back(quotedFields_.at(static_cast<std::size_t>(column)));
                marks.push_back("?");
                params.push_back(value);
            }
            writeOne("INSERT INTO " + table_.quotedName + " (" + joined(columns, ", ") + ") VALUES (" +
                         joined(marks, ", ") + ")",
                     params, "cannot insert the row");
        });
    }

    std::optional<std::vector<Field>> rereadFields() override {
        if (isReadOnly()) return std::nullopt;
        return database_->serverOperation([&] {
            std::vector<std::string> keys = identityOf(*connection_, table_.resolved);
            if (keys.empty()) throw columnsChanged();
            std::vector<Field> fields = fieldsOf(*connection_, "SELECT * FROM " + table_.quotedName);
            table_.keys = std::move(keys);
            configure(fields);
            return std::optional<std::vector<Field>>(std::move(fields));
        });
    }

    std::string readOnlyMessage() const override {
        // The reason is chosen by relation type: a view, then any other named relation, then free
        // SQL, whose type is empty.
        if (table_.type == "VIEW" || table_.type == "SYSTEM VIEW")
            return "the record set is read-only: a view's rows have no identity to write them back by";
        if (!table_.type.empty())
            return "the record set is read-only: the table has no primary key and no unique key of NOT NULL "
                   "columns to write its rows back by";
        return "the record set is read-only: its rows have no identity to write them back by";
    }

  private:
    void configure() { configure(fields()); }
    void configure(const std::vector<Field>& fields) {
        keyColumns_.clear();
        quotedFields_.clear();
        for (const std::string& key : table_.keys) keyColumns_.push_back("t." + quoteIdentifier(key));
        for (const Field& field : fields) quotedFields_.push_back(quoteIdentifier(field.name));
        if (view_.sort) sortColumn_ = "t." + quotedFields_.at(static_cast<std::size_t>(view_.sort->column));
    }

    RowKey rowIdentity(const RowKey& key) const {
        return sortColumn_ ? RowKey(key.begin() + 1, key.end()) : key;
    }
    std::size_t hidden() const { return keyColumns_.size() + (sortColumn_ ? 1 : 0); }

    ViewDialect dialect() const {
        ViewDialect d;
        d.column = [this](int column) { return "t." + quotedFields_.at(static_cast<std::size_t>(column)); };
        // A case-insensitive collation whatever the column's own, so ASCII letters match either way.
        d.contains = [](const std::string& column, const std::string& mark) {
            return "CONVERT(" + column + " USING utf8mb4) COLLATE utf8mb4_general_ci LIKE " + mark +
                   " ESCAPE '!'";
        };
        d.nullsSortLow = true;
        return d;
    }

    // (k1, k2) > (a, b) spelt out, its values bound in `sql`; ">=" when `inclusive`.
    std::string keysetCondition(const RowKey& bound, bool backward, BoundSql& sql,
                                bool inclusive = false) const {
        std::vector<std::string> alternatives;
        for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
            std::vector<std::string> terms;
            for (std::size_t j = 0; j < i; ++j)
                terms.push_back(keyColumns_[j] + " = " + sql.bind(bound.at(j)));
            const bool last = i + 1 == keyColumns_.size();
            terms.push_back(keyColumns_[i] + (backward ? " <" : " >") + (inclusive && last ? "= " : " ") +
                            sql.bind(bound.at(i)));
            alternatives.push_back("(" + joined(terms, " AND ") + ")");
        }
        return "(" + joined(alternatives, " OR ") + ")";
    }

    ViewSql viewSql() const {
        ViewSql how;
        how.dialect = dialect();
        how.columns = fields().size();
        how.sortColumn = sortColumn_;
        std::vector<std::string> select = keyColumns_;
        if (sortColumn_) select.insert(select.begin(), *sortColumn_);
        how.select = joined(select, ", ") + ", t.*";
        how.from = table_.quotedName + " AS t";
        how.keys = keyColumns_;
        how.identityCompare = [this](const RowKey& identity, bool after, bool inclusive, BoundSql& sql) {
            return keysetCondition(identity, !after, sql, inclusive);
        };
        return how;
    }

    // A page of a filtered or sorted set, by the sort value and key of the row it follows.
    Rows readView(const RowKey* bound, std::int64_t skip, int limit, bool backward) const {
        return readView({bound, !backward, false}, nullptr, skip, limit, backward);
    }
    Rows readView(const SearchRange& range, const RowSearch* search, std::int64_t skip, int limit,
                  bool backward) const {
        BoundSql sql(false);
        const std::string text =
            viewPageSql(view_, viewSql(), range, search, backward, sql) + limitText(limit, skip);
        return connection_->run(text, sql.values(), "cannot read the rows");
    }

    // " AND t.c1 <=> ? AND ...": every field as read.
    std::string unchanged(const std::vector<Value>& original, std::vector<Value>& params) const {
        std::string where;
        for (std::size_t i = 0; i < original.size() && i < quotedFields_.size(); ++i)
            where += " AND " + stillHolds("t." + quotedFields_[i], original[i], params);
        return where;
    }

    bool asRead(const std::vector<ResultColumn>& columns, std::size_t hidden) const {
        if (columns.size() != hidden + fields().size()) return false;
        for (std::size_t i = 0; i < fields().size(); ++i)
            if (columns[hidden + i].name != fields()[i].name ||
                columns[hidden + i].typeName != fields()[i].typeName)
                return false;
        return true;
    }

    // Inside the write's own transaction, whose metadata lock holds the table's definition until
    // it ends: every column read is still there under its name with its type.
    void requireColumnsAsRead(const std::string& what) const {
        try {
            const Rows shape = connection_->run(
                "SELECT " + joined(quotedFields_, ", ") + " FROM " + table_.quotedName + " AS t LIMIT 0", {},
                what);
            if (!asRead(shape.columns, 0)) throw columnsChanged(what);
        } catch (const ServerFailure& failure) {
            // ER_BAD_FIELD_ERROR, ER_NO_SUCH_TABLE: the names read are gone.
            if (failure.errorNumber == 1054 || failure.errorNumber == 1146) throw columnsChanged(what);
            throw;
        }
    }

    // The SET list with the target's alias, so a column named like a keyword stays a column.
    static std::string joinedSets(const std::vector<std::string>& sets) {
        std::vector<std::string> qualified;
        for (const std::string& set : sets) qualified.push_back("t." + set);
        return joined(qualified, ", ");
    }

    // "k1 = ? AND k2 = ?": the row as read.
    std::string keyCondition(const RowKey& key, std::vector<Value>& params) const {
        std::vector<std::string> parts;
        // A plain = is enough, since the identity's columns are NOT NULL. The values are appended
        // to params, so call this at the point where the key's placeholders come next in the
        // statement.
        for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
            parts.push_back(keyColumns_[i] + " = ?");
            params.push_back(key.at(i));
        }
        return joined(parts, " AND ");
    }

    // (k1, k2) > (a, b) spelt out, as "k1 > a OR (k1 = a AND k2 > b)", which the optimizer reads as
    // ranges of the key's index.
    std::string keysetCondition(const RowKey& bound, bool backward, std::vector<Value>& params) const {
        std::vector<std::string> alternatives;
        // With keys (a, b), a bound of (3, 5) and reading forward, this gives "((t.`a` > ?) OR
        // (t.`a` = ? AND t.`b` > ?))" with the parameters 3, 3, 5. Earlier key values are bound
        // again in each later alternative, so the parameters outnumber the key columns.
        for (std::size_t i = 0; i < keyColumns_.size(); ++i) {
            std::vector<std::string> terms;
            for (std::size_t j = 0; j < i; ++j) {
                terms.push_back(keyColumns_[j] + " = ?");
                params.push_back(bound.at(j));
            }
            terms.push_back(keyColumns_[i] + (backward ? " < ?" : " > ?"));
            params.push_back(bound.at(i));
            alternatives.push_back("(" + joined(terms, " AND ") + ")");
        }
        return "(" + joined(alternatives, " OR ") + ")";
    }

    // Runs one write that must touch exactly one row. Outside a transaction it gets one of its
    // own, inside the user's it gets a savepoint, so a failed write leaves no trace and the
    // user's transaction goes on.
    void writeOne(const std::string& sql, const std::vector<Value>& params, const std::string& what) {
        refuseWriteInLostTransaction(connection_->transaction(), what);
        const bool open = connection_->transaction().state() == TransactionState::Open;
        const bool nested = open || connection_->inTransaction();
        try {
            WriteScope scope(
                [&](const std::string& step, const std::string& why) { connection_->command(step, why); },
                WriteScope::forWrite(nested, "START TRANSACTION"), [&] { return connection_->alive(); });
            // The savepoint's reply tells whether the server still holds the user's transaction:
            // after it ended one on its own, the write would commit by itself while one is shown open.
            if (open && !connection_->inTransaction())
                throw failures::component(what + ": nothing was written");
            requireColumnsAsRead(what);
            const Rows result = connection_->run(sql, params, what);
            if (result.affected != 1) throw failures::component(kChangedByOthers);
            connection_->throwIfCancelled(what);
            scope.commit();
        } catch (const ServerFailure& failure) {
            throwIfRowConflict(*connection_, failure, what,
                               nested ? ConflictIn::UsersTransaction : ConflictIn::OwnWrite);
            throw;
        }
    }

    void resetReads() override {
        // A read by key keeps nothing between calls, so only the cursor has a state to drop.
        if (cursor_) cursor_->reset();
    }

    std::vector<StoredRow> read(const RowKey* bound, std::int64_t skip, int limit, bool backward) {
        std::vector<std::vector<Value>> rows;
        if (cursor_) {
            rows = cursor_->fetch(skip, limit);
        } else {
            Rows read = view_.plain() ? readByKey(bound, skip, limit, backward)
                                      : readView(bound, skip, limit, backward);
            return rowsOf(std::move(read));
        }
        return rowsOf(std::move(rows), isReadOnly() ? 0 : hidden());
    }

    std::vector<StoredRow> rowsOf(Rows read) const {
        if (!asRead(read.columns, hidden())) throw columnsChanged();
        return rowsOf(std::move(read.rows), hidden());
    }
    static std::vector<StoredRow> rowsOf(std::vector<std::vector<Value>> rows, std::size_t hidden) {
        std::vector<StoredRow> out(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto& values = rows[i];
            out[i].key.assign(std::make_move_iterator(values.begin()),
                              std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>(hidden)));
            out[i].values.assign(
                std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>(hidden)),
                std::make_move_iterator(values.end()));
        }
        return out;
    }

    // Rows in key order after (or before) a row's identity.
    Rows readByKey(const RowKey* bound, std::int64_t skip, int limit, bool backward) const {
        std::vector<Value> params;
        std::string sql = "SELECT " + joined(keyColumns_, ", ") + ", t.* FROM " + table_.quotedName + " AS t";
        if (bound) sql += " WHERE " + keysetCondition(*bound, backward, params);
        std::vector<std::string> order = keyColumns_;
        if (backward)
            for (std::string& column : order) column += " DESC";
        sql += " ORDER BY " + joined(order, ", ") + limitText(limit, skip);
        return connection_->run(sql, params, "cannot read the rows");
    }

    const std::shared_ptr<MariaDbDatabase> database_;
    const std::shared_ptr<Connection> connection_;
    TableInfo table_;
    const RowView view_;
    std::optional<std::string> sortColumn_;
    const std::string source_;
    const bool derived_ = true;
    // Only for a record set without identity.
    const std::unique_ptr<Cursor> cursor_;
    std::vector<std::string> keyColumns_;    // t.`k1`, t.`k2` ...
    std::vector<std::string> quotedFields_;  // `c1`, `c2` ...
};

// The fields of a query, from a read of no rows, with the types as the server names them.
std::vector<Field> fieldsOf(const Connection& connection, const std::string& select) {
    // LIMIT 0 yields the column names and types without fetching a row. It is appended as text, so
    // the select must not already end in a LIMIT or a semicolon.
    const Rows empty = connection.run(select + " LIMIT 0", {}, "cannot open the record set");
    std::vector<Field> fields;
    for (const ResultColumn& column : empty.columns) fields.push_back({column.name, column.typeName});
    return fields;
}

bool startsWithWord(const std::string& sql, std::initializer_list<std::string_view> words) {
    std::size_t at = 0;
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
    std::size_t end = at;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    std::string first = sql.substr(at, end - at);
    std::transform(first.begin(), first.end(), first.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return std::find(words.begin(), words.end(), first) != words.end();
}

// The fields of a query, read through a derived table, which only a query can be. A statement that
// returns rows but is no derived table (SHOW, DESCRIBE, EXPLAIN; a query with two columns of one
// name) is described as it stands, and counted by reading it.
struct QueryShape {
    std::vector<Field> fields;
    bool derived = true;
};

QueryShape queryShape(const Connection& connection, const std::string& source) {
    constexpr unsigned int kDuplicateColumnName = 1060;  // ER_DUP_FIELDNAME
    constexpr unsigned int kSyntaxError = 1064;          // ER_PARSE_ERROR
    try {
        return {fieldsOf(connection, "SELECT * FROM (" + source + ") AS q"), true};
    } catch (const ServerFailure& refused) {
        const bool twoOfOneName = refused.errorNumber == kDuplicateColumnName;
        const bool showing = refused.errorNumber == kSyntaxError &&
                             startsWithWord(source, {"SHOW", "DESCRIBE", "DESC", "EXPLAIN"});
        if (!twoOfOneName && !showing) throw;
    }
    std::vector<Field> fields;
    for (const ResultColumn& column : connection.describe(source, "cannot open the record set"))
        fields.push_back({column.name, column.typeName});
    if (fields.empty())
        throw failures::component("only a query can be opened as a record set; nothing was run");
    return {std::move(fields), false};
}

}  // namespace

std::shared_ptr<RecordSet> openRecordSet(const std::shared_ptr<MariaDbDatabase>& database,
                                         const std::string& sql, const RowView& view) {
    const Connection& connection = *database->connection();
    std::optional<TableInfo> table;
    if (const auto parts = tableOfSelectAll(sql)) {
        const auto found = findRelation(connection, *parts);
        if (!found) {
            std::vector<std::string> names;
            for (const NamePart& part : *parts) names.push_back(part.text);
            throw ServerFailure("cannot open the record set: there is no table or view " + joined(names, "."),
                                1146);
        }
        table = TableInfo{
            found->type, quoteIdentifier(found->schema) + "." + quoteIdentifier(found->name), {}, *found};
        if (found->type == "BASE TABLE" || found->type == "SYSTEM VERSIONED")
            table->keys = identityOf(connection, *found);
    }
    if (table && !table->keys.empty()) {
        std::vector<Field> fields = fieldsOf(connection, "SELECT * FROM " + table->quotedName);
        auto set = std::make_shared<MariaDbRecordSet>(database, std::move(fields), std::move(*table), view);
        set->begin();
        return set;
    }
    if (!view.plain())
        throw failures::component("only a table's rows can be sorted or filtered: these have no identity");
    const std::string source = table ? "SELECT * FROM " + table->quotedName : withoutTrailingSemicolons(sql);
    QueryShape shape = queryShape(connection, source);
    auto set = std::make_shared<MariaDbRecordSet>(database, std::move(shape.fields), source,
                                                  table ? table->type : std::string(), shape.derived);
    set->begin();
    return set;
}

}  // namespace dbclient::mariadb
