/*
 * Opens an SQL text as a record set of one of two kinds. When the text selects a whole table whose
 * rows have an identity, openRecordSet resolves the name, works out the identity columns and
 * builds an editable set that pages by comparing identity values. Other queries run through a
 * single forward cursor whose edits are refused. Both kinds are constructed first and started by
 * begin(), and their reads and writes go through the database's serverOperation. Writes run inside
 * a savepoint, which is committed after the table's columns, and for updates and deletes the
 * number of rows touched, have been checked.
 */
#include "dbclient/sqlite/sqlite_record_set.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

#include "dbclient/identifier_reader.h"
#include "dbclient/row_view.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_errors.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "dbclient/text_util.h"
#include "dbclient/write_scope.h"
#include "failure/failure.h"

namespace dbclient::sqlite {

namespace {

// ---- statements ----

// Resets on leaving scope, so no statement keeps a read open on the connection between calls.
class Run {
  public:
    // Keeps a reference, so the statement must outlive the run. Declaring the Statement first and
    // the Run after it gives that, since locals are destroyed in reverse order.
    explicit Run(Statement& statement) : statement_(statement) {}
    ~Run() { statement_.reset(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // A kept value is not copied by SQLite: it must outlive this run.
    void bind(int index, const Value& value, bool kept = false) { statement_.bind(index, value, kept); }
    bool step() { return statement_.step(); }
    Value column(int index) const { return statement_.column(index); }

  private:
    Statement& statement_;
};

using RawStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Copies one column of the current row into an owned value, as SQLite's pointers last only until
// the next step or reset. The type is asked first, because it is no longer defined once a text or
// blob call has converted the value.
Value columnValue(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(statement, index)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, index);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
            // The byte count is taken after the text pointer, so it measures the UTF-8 form.
            // Passing it explicitly keeps zero bytes inside the text from cutting it short.
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, index));
            // An empty blob may come back as a null pointer with size 0. The range is then empty
            // and the result is an empty Blob, not Null.
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
            return Blob{std::vector<unsigned char>(bytes, bytes + size)};
        }
        default:
            return Null{};
    }
}

// Needs the statement compiled but not stepped: names and declared types are known before any row
// is read.
std::vector<Field> fieldsOf(sqlite3_stmt* statement) {
    std::vector<Field> fields;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        // SQLite gives null here for a column that is an expression, such as count(*), so its type
        // becomes the empty string.
        const char* type = sqlite3_column_decltype(statement, i);
        fields.push_back({sqlite3_column_name(statement, i), type ? type : ""});
    }
    return fields;
}

std::string quoted(const std::string& name) {
    return quoteSqliteIdentifier(name);
}

// Takes copies because it lowers both names in place. The unsigned char parameter keeps bytes
// above 127 from reaching tolower as negative numbers, for which its result is undefined.
bool sameName(std::string a, std::string b) {
    const auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(a);
    lower(b);
    return a == b;
}

// ---- what the named object is ----

struct Target {
    std::string schema;  // canonical, as the connection names it
    std::string name;
    std::string type;  // table, view, virtual, shadow
    // Decides in identityOf whether a row is named by its primary key or by a rowid name.
    bool withoutRowid = false;
};

// Finds the object a name stands for and returns the first match, or nothing. Without a schema,
// temp comes before main and main before the attached databases, the order in which SQLite itself
// resolves names. If temp holds "items" and main holds "Items", asking for "Items" gives temp's
// table, because the schema order outranks the exact spelling.
std::optional<Target> findTarget(const SqliteDatabase& db, const SelectedName& selected) {
    Statement list(db,
                   "SELECT t.schema, t.name, t.type, t.wr FROM pragma_table_list AS t "
                   "JOIN pragma_database_list AS d ON d.name = t.schema "
                   "WHERE t.name = ?1 COLLATE NOCASE AND (?2 IS NULL OR t.schema = ?2 COLLATE NOCASE) "
                   "ORDER BY CASE t.schema WHEN 'temp' THEN 0 WHEN 'main' THEN 1 ELSE 2 END, d.seq, "
                   "t.name = ?1 DESC");
    Run run(list);
    run.bind(1, selected.name);
    // A null here switches the schema condition off, so the name is looked for in all schemas.
    run.bind(2, selected.schema ? Value{*selected.schema} : Value{Null{}});
    if (!run.step()) return std::nullopt;
    // The Target is built before `run` resets the statement, so the row is still current while its
    // columns are read.
    return Target{list.columnText(0), list.columnText(1), list.columnText(2), list.columnInt(3) != 0};
}

struct Column {
    std::string name;
    std::string type;
    // The column's place in the primary key, counted from 1; 0 when it is not part of the key.
    std::int64_t pk = 0;
};

// Reads the table's present columns in their declared order. The xinfo form also lists generated
// and hidden columns, so identityOf sees those names too when it looks for shadowing. A table that
// does not exist gives an empty list.
std::vector<Column> columnsOf(const SqliteDatabase& db, const Target& target) {
    Statement info(db, "SELECT name, type, pk FROM pragma_table_xinfo(?1, ?2) ORDER BY cid");
    Run run(info);
    run.bind(1, target.name);
    run.bind(2, target.schema);
    std::vector<Column> columns;
    while (run.step()) columns.push_back({info.columnText(0), info.columnText(1), info.columnInt(2)});
    return columns;
}

// The identity columns as SQL: a rowid name no column shadows, else the INTEGER PRIMARY KEY; the
// primary key of a table without rowid. Empty when the rows have no identity.
std::vector<std::string> identityOf(const Target& target, const std::vector<Column>& columns) {
    // Views, virtual tables and shadow tables stop here with no identity, which sends them to the
    // read-only cursor.
    if (target.type != "table") return {};
    std::vector<Column> key;
    for (const Column& column : columns)
        if (column.pk > 0) key.push_back(column);
    // Key order can differ from column order. For columns a, b with PRIMARY KEY (b, a), b has pk 1
    // and a has pk 2, so the identity becomes b, a. Paging then compares and sorts in the order of
    // the key's own b-tree.
    std::sort(key.begin(), key.end(), [](const Column& a, const Column& b) { return a.pk < b.pk; });
    std::vector<std::string> identity;
    if (target.withoutRowid) {
        for (const Column& column : key) identity.push_back(quoted(column.name));
        return identity;
    }
    // A column may carry one of these names and would then be read instead of the rowid. With a
    // column called "_rowid_" the loop moves on and gives "rowid".
    for (const char* alias : {"_rowid_", "rowid", "oid"}) {
        const bool shadowed = std::any_of(columns.begin(), columns.end(),
                                          [&](const Column& c) { return sameName(c.name, alias); });
        if (!shadowed) return {alias};
    }
    // Reached when all three names are taken. A single-column key declared INTEGER is another name
    // for the rowid; one declared INT is not, so the type is compared in full.
    if (key.size() == 1 && sameName(key.front().type, "integer")) return {quoted(key.front().name)};
    return {};
}

std::vector<Field> fieldsOfTable(const SqliteDatabase& db, const std::string& from) {
    // The statement is only compiled, so finding the fields reads no rows of the table.
    const Statement shape(db, "SELECT * FROM " + from);
    return fieldsOf(shape.handle());
}

// ---- a table or view, paged by identity ----

// Keeps a failed write from leaving anything behind, inside or outside the user's transaction (an
// SQLite savepoint outside one is a transaction of its own).
WriteScope writeScope(const SqliteDatabase& db) {
    // The scope's callback holds `db` by reference, so the database must outlive the scope.
    return WriteScope([&db](const std::string& sql, const std::string& what) { db.execute(sql, what); },
                      WriteScope::savepoint());
}

// A failed write in the user's words: what could not be done, why, and that the savepoint took
// everything back.
template <typename Write>
auto inUserWords(const std::string& what, Write write) -> decltype(write()) {
    try {
        return write();
    } catch (const SqliteFailure& failure) {
        // The low byte of an extended result code is the primary code, so the comparison works
        // whichever variant was reported. Other failures go on with their own wording.
        if ((failure.resultCode & 0xff) == SQLITE_FULL)
            throw SqliteFailure(what + ": the disk is full; nothing was written", failure.resultCode);
        throw;
    }
}

// Finds a page by the identity of the row beside it rather than by counting from the start. After
// the row with identity 120, a page of 50 asks for identities above 120 in ascending order,
// limited to 50, so earlier rows need not be stepped over. Rows inserted or deleted elsewhere do
// not shift such a page.
class TableRecordSet final : public PagedRecordSet {
  public:
    // `identity`: the columns that name a row, never empty. A sorted set's rows carry the sort
    // column's value ahead of their identity, to page by both.
    TableRecordSet(std::shared_ptr<SqliteDatabase> database, std::vector<Field> fields, Target target,
                   std::vector<std::string> identity, PagingLimits limits, RowView view = {})
        : PagedRecordSet(std::move(fields), true, limits),
          database_(std::move(database)),
          target_(std::move(target)),
          from_(quoted(target_.schema) + "." + quoted(target_.name)),
          identity_(std::move(identity)),
          view_(std::move(view)) {
        // The parameter `fields` was moved into the base by now, so the count comes from the
        // base's copy.
        checkColumns(view_, this->fields().size());
        // Must be set before any key is built or read: hidden(), returnedKey() and rowIdentity()
        // all go by whether it is present.
        if (view_.sort) sortColumn_ = quoted(fieldName(view_.sort->column));
        prepare();
    }

    // Called once the object is complete, so any virtual call made by start() reaches this class's
    // overrides.
    void begin() {
        database_->serverOperation([&] { start(); });
    }
    std::shared_ptr<DbDatabase> database() const override { return database_; }

  protected:
    std::optional<std::vector<Field>> rereadFields() override {
        return database_->serverOperation([&] {
            // The columns are read again, but target_ stays as it was found at opening, including
            // its kind and its rowid flag.
            const std::vector<std::string> identity = identityOf(target_, columnsOf(*database_, target_));
            if (identity.empty()) throw columnsChanged();
            std::vector<Field> fields = fieldsOfTable(*database_, from_);
            // A new column can change the identity: once a column named "_rowid_" exists, "rowid"
            // takes over. Every text built from the old identity has to be made again then, which
            // prepare() does.
            if (identity != identity_) {
                identity_ = identity;
                prepare();
            }
            return std::optional<std::vector<Field>>(std::move(fields));
        });
    }

  private:
    // The statements that page by the identity, made again when the identity changes.
    void prepare() {
        // Selects the identity ahead of the table's own columns. Readers split each row at that
        // point, so a change to this order must be matched in read().
        const std::string select = "SELECT " + joined(identity_, ", ") + ", * FROM " + from_;
        std::vector<std::string> descending;
        std::vector<std::string> marks;
        for (std::size_t i = 0; i < identity_.size(); ++i) {
            descending.push_back(identity_[i] + " DESC");
            // ?1 and ?2 belong to the limit and the offset, so identity values start at ?3. For an
            // identity of a and b the marks are ?3 and ?4, and keyMatch_ becomes "(a, b) = (?3,
            // ?4)".
            marks.push_back("?" + std::to_string(i + 3));
        }
        // Several columns are compared as one row value: (a, b) > (1, 5) accepts (1, 6) and (2,
        // 0). Separate comparisons joined by AND would lose (2, 0).
        const std::string key = identity_.size() == 1 ? identity_[0] : "(" + joined(identity_, ", ") + ")";
        const std::string bound = identity_.size() == 1 ? marks[0] : "(" + joined(marks, ", ") + ")";
        keyMatch_ = key + " = " + bound;
        count_.reset();
        // A sorted or filtered set reads by statements of its own (readView).
        if (!view_.plain()) return;
        const std::string up = " ORDER BY " + joined(identity_, ", ") + " LIMIT ?1 OFFSET ?2";
        // Descending order makes the limit keep the rows nearest the bound. With identities 1 to
        // 100, a page of 10 before 50 yields 49 down to 40; ascending order would have kept 1 to
        // 10.
        const std::string down = " ORDER BY " + joined(descending, ", ") + " LIMIT ?1 OFFSET ?2";
        forwardFirst_.emplace(*database_, select + up);
        forwardAfter_.emplace(*database_, select + " WHERE " + key + " > " + bound + up);
        backwardLast_.emplace(*database_, select + down);
        backwardBefore_.emplace(*database_, select + " WHERE " + key + " < " + bound + down);
    }

  protected:
    // Reads rows strictly beyond `after`, or from the first row when it is null. `skip` counts
    // from there, not from the start of the table.
    std::vector<StoredRow> readForward(const RowKey* after, std::int64_t skip, int limit) override {
        if (!view_.plain())
            return database_->serverOperation([&] { return readView(after, skip, limit, false); });
        return database_->serverOperation(
            [&] { return read(after ? *forwardAfter_ : *forwardFirst_, after, skip, limit); });
    }
    // Gives the rows nearest to `before` first, so in the reverse of the set's order; null starts
    // at the last row.
    std::vector<StoredRow> readBackward(const RowKey* before, std::int64_t skip, int limit) override {
        if (!view_.plain())
            return database_->serverOperation([&] { return readView(before, skip, limit, true); });
        return database_->serverOperation(
            [&] { return read(before ? *backwardBefore_ : *backwardLast_, before, skip, limit); });
    }

    std::int64_t countAll() override {
        // A sort changes the order but not the number of rows, so a set that is only sorted uses
        // the kept, unfiltered count below.
        if (!view_.filters.empty())
            return database_->serverOperation([&] {
                BoundSql sql(false);
                // Building the condition also collects its values in `sql`, so it must come before
                // bindAll. The values are then bound from 1 in that order.
                const std::string where = filterCondition(view_, dialect(), sql);
                Statement counter(*database_, "SELECT count(*) FROM " + from_ + " WHERE " + where);
                Run run(counter);
                bindAll(run, sql.values(), 1);
                run.step();
                return counter.columnInt(0);
            });
        return database_->serverOperation([&] {
            if (!count_) count_.emplace(*database_, "SELECT count(*) FROM " + from_);
            Run run(*count_);
            run.step();
            return count_->columnInt(0);
        });
    }

    // Asks for a page of a single row in the direction of the search, so the row returned is the
    // nearest match in the range; nothing when no row matches.
    std::optional<StoredRow> readMatch(const RowSearch& search, const SearchRange& range) override {
        return database_->serverOperation([&] {
            std::vector<StoredRow> rows = readView(range, &search, 0, 1, search.backward);
            return rows.empty() ? std::nullopt : std::optional<StoredRow>(std::move(rows.front()));
        });
    }

    // Gives the number of rows ahead of the key, by the shortcut from the end when it applies and
    // otherwise by counting up to the key.
    std::int64_t countBefore(const RowKey& key) override {
        return database_->serverOperation([&] {
            if (const auto placed = placedFromTheEnd(key)) return *placed;
            BoundSql sql(false);
            Statement counter(*database_, countBeforeSql(view_, viewSql(), key, sql));
            Run run(counter);
            bindAll(run, sql.values(), 1);
            run.step();
            return counter.columnInt(0);
        });
    }

    // A row of a plain table whose integer identity lies in the later half is placed by the rows
    // from it to the end, fewer to step over; the whole count reads the table's narrowest index.
    // One statement, so both counts see the same rows.
    std::optional<std::int64_t> placedFromTheEnd(const RowKey& key) {
        if (!view_.plain() || identity_.size() != 1 || key.size() != 1) return std::nullopt;
        // A table without rowid can have a text or other key, which has no distance to measure;
        // such keys take the general count.
        const auto* id = std::get_if<std::int64_t>(&key.front());
        if (!id) return std::nullopt;
        // Each on its own, so that each reads one end of the key's b-tree rather than every row.
        Statement ends(*database_, "SELECT (SELECT min(" + identity_[0] + ") FROM " + from_ +
                                       "), (SELECT max(" + identity_[0] + ") FROM " + from_ + ")");
        Run span(ends);
        // min() over no rows is NULL, so an empty table ends here.
        if (!span.step() || ends.columnIsNull(0)) return std::nullopt;
        const std::int64_t low = ends.columnInt(0), high = ends.columnInt(1);
        // With identities 1 to 1000, the key 900 lies 899 from the low end and 100 from the high
        // end, so it is counted from the end: 1000 rows less the 101 from 900 on gives 899 before
        // it. The key 300 lies 299 from the low end and is left to the general count.
        if (*id - low <= (high - *id)) return std::nullopt;
        Statement counter(*database_, "SELECT (SELECT count(*) FROM " + from_ + ") - (SELECT count(*) FROM " +
                                          from_ + " WHERE " + identity_[0] + " >= ?1)");
        Run run(counter);
        run.bind(1, key.front());
        run.step();
        return counter.columnInt(0);
    }

    // Writes the changes only if every field still holds its original value, and returns the row's
    // key as it is afterwards. `original` must hold one value per field in field order, since
    // unchanged() makes one mark for each.
    RowKey updateRow(const RowKey& key, const std::vector<FieldChange>& changes,
                     const std::vector<Value>& original) override {
        std::vector<std::string> sets;
        // With one identity column this is 4. Two changes take ?4 and ?5, and the original values
        // of three fields follow as ?6 to ?8. ?1 and ?2 stay unused, so that keyMatch_ serves
        // reads and writes alike.
        const std::size_t first = identity_.size() + 3;
        for (const FieldChange& change : changes)
            sets.push_back(quoted(fieldName(change.column)) + " = ?" + std::to_string(first + sets.size()));
        const std::string sql = "UPDATE " + from_ + " SET " + joined(sets, ", ") + " WHERE " + keyMatch_ +
                                " AND " + unchanged(first + changes.size()) + " RETURNING " + returnedKey();
        // The edit's own values, not copies: a value may be a hundred megabytes.
        std::vector<std::reference_wrapper<const Value>> values;
        for (const FieldChange& change : changes) values.emplace_back(change.edited);
        // The originals must follow the edited values, as writeOne binds in list order and the
        // marks were numbered that way.
        values.insert(values.end(), original.begin(), original.end());
        return database_->serverOperation([&] {
            return inUserWords("cannot update the row", [&] {
                return writeOne(sql, rowIdentity(key), values, "cannot update the row");
            });
        });
    }

    void deleteRow(const RowKey& key, const std::vector<Value>& original) override {
        // RETURNING gives back a row for the one deleted, which is how writeOne counts it; the key
        // it returns is not needed here.
        const std::string sql = "DELETE FROM " + from_ + " WHERE " + keyMatch_ + " AND " +
                                unchanged(identity_.size() + 3) + " RETURNING " + returnedKey();
        database_->serverOperation([&] {
            inUserWords("cannot delete the row", [&] {
                writeOne(sql, rowIdentity(key), {original.begin(), original.end()}, "cannot delete the row");
            });
        });
    }

    // Columns that are not in `values` are left out of the statement, so the table's defaults fill
    // them.
    void insertRow(const std::vector<std::pair<int, Value>>& values) override {
        std::vector<std::string> columns;
        std::vector<std::string> marks;
        for (const auto& [column, value] : values) {
            columns.push_back(quoted(fieldName(column)));
            marks.push_back("?" + std::to_string(marks.size() + 1));
        }
        // SQLite does not accept an empty column list, so a row without given values needs the
        // DEFAULT VALUES form.
        const std::string sql = values.empty() ? "INSERT INTO " + from_ + " DEFAULT VALUES"
                                               : "INSERT INTO " + from_ + " (" + joined(columns, ", ") +
                                                     ") VALUES (" + joined(marks, ", ") + ")";
        database_->serverOperation(
            [&] { inUserWords("cannot insert the row", [&] { insertWith(sql, values); }); });
    }

    void insertWith(const std::string& sql, const std::vector<std::pair<int, Value>>& values) {
        WriteScope savepoint = writeScope(*database_);
        const std::string what = "cannot insert the row";
        try {
            Statement insert(*database_, sql);
            Run run(insert);
            int index = 1;
            for (const auto& [column, value] : values) run.bind(index++, value);
            run.step();
        } catch (const Failure&) {
            // A name the table no longer has is the likelier cause.
            if (!columnsAsRead()) throw columnsChanged(what);
            throw;
        }
        // Asked after a successful insert as well: the names may still fit while a column's
        // declared type has changed. Throwing before the commit leaves the savepoint to take the
        // row back.
        if (!columnsAsRead()) throw columnsChanged(what);
        savepoint.commit();
    }

    const std::string& fieldName(int column) const {
        return fields().at(static_cast<std::size_t>(column)).name;
    }

    // Runs a write naming one row by its identity (bound from ?3 on) and then `values`; anything but
    // exactly one row touched undoes the write. Gives the row's identity after the write.
    RowKey writeOne(const std::string& sql, const RowKey& key,
                    const std::vector<std::reference_wrapper<const Value>>& values, const std::string& what) {
        // Opened before the statement is compiled and declared outside the try block, so the
        // statement has been reset and finalized by the time the savepoint is committed.
        WriteScope savepoint = writeScope(*database_);
        int rows = 0;
        RowKey newKey;
        try {
            Statement write(*database_, sql);
            Run run(write);
            // Matches keyMatch_, whose marks start at ?3. The key is followed directly by
            // `values`, without a gap.
            int index = 3;
            for (const Value& value : key) run.bind(index++, value);
            for (const Value& value : values) run.bind(index++, value, true);
            // Steps to the end, so that a further row would be counted and a late failure would be
            // noticed.
            while (run.step()) {
                ++rows;
                // The returned key holds the values after the write, so a row whose identity or
                // sort column was edited can still be found. It has the same layout as the keys
                // that reading gives.
                newKey.clear();
                for (std::size_t i = 0; i < hidden(); ++i)
                    newKey.push_back(write.column(static_cast<int>(i)));
            }
        } catch (const Failure&) {
            // A name the table no longer has is the likelier cause.
            if (!columnsAsRead()) throw columnsChanged(what);
            throw;
        }
        // Comes before the row count, so a changed table is reported as such and not as a row that
        // someone else changed.
        if (!columnsAsRead()) throw columnsChanged(what);
        // Zero rows means that the identity is gone or that at least one field no longer equals
        // what was read.
        if (rows != 1)
            throw failures::component(
                "the row was changed or removed by someone else since it was read; nothing was written");
        savepoint.commit();
        return newKey;
    }

    // "c1 IS ?n AND c2 IS ?n+1 ...": every field still holds what was read (NULL-safe).
    std::string unchanged(std::size_t firstMark) const {
        std::vector<std::string> checks;
        for (std::size_t i = 0; i < fields().size(); ++i)
            checks.push_back(quoted(fields()[i].name) + " IS ?" + std::to_string(firstMark + i));
        return joined(checks, " AND ");
    }

    // Every column read is still there under its name with its declared type. Asked after the
    // write, whose write lock keeps the table's definition as it is until the savepoint ends (asked
    // before, its read lock would make the write's wait for another writer fail at once). A check
    // that cannot be made leaves the write's own failure to speak.
    bool columnsAsRead() const {
        std::vector<Column> now;
        try {
            now = columnsOf(*database_, target_);
        } catch (const Failure&) {
            return true;
        }
        // Looks for the fields among the present columns, not the other way round, so a column
        // added since does not stop a write. The reading side is stricter: requireFieldsAsRead
        // also compares the number of columns.
        return std::all_of(fields().begin(), fields().end(), [&](const Field& field) {
            return std::any_of(now.begin(), now.end(), [&](const Column& column) {
                return column.name == field.name && sameName(column.type, field.typeName);
            });
        });
    }

    // The statement is made again by SQLite when the table's definition changes, so the columns
    // it gives are compared with the fields each time.
    void requireFieldsAsRead(const Statement& statement) const {
        // For the plain paging statements, whose rows start with the identity alone. Sorted sets
        // pass hidden() instead, which counts the sort value too.
        requireFieldsAsRead(statement, static_cast<int>(identity_.size()));
    }
    void requireFieldsAsRead(const Statement& statement, int keys) const {
        // With one key column and four fields the statement must give five columns. A column added
        // to the table makes it six, and 6 - 1 is not 4.
        if (statement.columnCount() - keys != static_cast<int>(fields().size())) throw columnsChanged();
        for (std::size_t i = 0; i < fields().size(); ++i)
            if (statement.columnName(keys + static_cast<int>(i)) != fields()[i].name) throw columnsChanged();
    }

    // The number of leading result columns that form the key and are not fields.
    std::size_t hidden() const { return identity_.size() + (sortColumn_ ? 1 : 0); }
    std::string returnedKey() const {
        // The sort value comes first, then the identity. rowIdentity() drops the first value on
        // the strength of this order.
        return (sortColumn_ ? *sortColumn_ + ", " : std::string()) + joined(identity_, ", ");
    }
    // Writes name a row by identity alone, so a sorted set's leading sort value is removed. The
    // key must come from this set, or a value of the identity would be lost.
    RowKey rowIdentity(const RowKey& key) const {
        return sortColumn_ ? RowKey(key.begin() + 1, key.end()) : key;
    }
    static void bindAll(Run& run, const std::vector<Value>& values, int first) {
        for (const Value& value : values) run.bind(first++, value);
    }
    // The functions in the dialect capture `this`, so it must not be kept longer than the record
    // set.
    ViewDialect dialect() const {
        ViewDialect d;
        d.column = [this](int column) { return quoted(fieldName(column)); };
        // LIKE in SQLite ignores the case of ASCII letters only, as wanted.
        d.contains = [](const std::string& column, const std::string& mark) {
            return column + " LIKE " + mark + " ESCAPE '!'";
        };
        // SQLite places NULL before all other values in ascending order, and the comparisons that
        // page by a sort value have to agree with that.
        d.nullsSortLow = true;
        return d;
    }

    ViewSql viewSql() const {
        ViewSql how;
        how.dialect = dialect();
        how.columns = fields().size();
        how.sortColumn = sortColumn_;
        // Gives the same layout that readView() takes apart: hidden() key columns, then the
        // table's fields.
        how.select = returnedKey() + ", *";
        how.from = from_;
        how.keys = identity_;
        // Compares the identity with a bound row. For columns a and b, after and inclusive, the
        // text is "(a, b) >= (…, …)" with the two marks that `sql` handed out.
        how.identityCompare = [this](const RowKey& identity, bool after, bool inclusive, BoundSql& sql) {
            std::vector<std::string> marks;
            for (const Value& value : identity) marks.push_back(sql.bind(value));
            const std::string tuple =
                identity_.size() == 1 ? identity_[0] : "(" + joined(identity_, ", ") + ")";
            const std::string list = marks.size() == 1 ? marks[0] : "(" + joined(marks, ", ") + ")";
            return tuple + (after ? " >" : " <") + (inclusive ? "= " : " ") + list;
        };
        return how;
    }

    // A page of a filtered or sorted set, by the sort value and identity of the row it follows.
    std::vector<StoredRow> readView(const RowKey* bound, std::int64_t skip, int limit, bool backward) {
        // An ordinary page: it reads away from the bound row, with no search condition.
        return readView({bound, !backward, false}, nullptr, skip, limit, backward);
    }
    std::vector<StoredRow> readView(const SearchRange& range, const RowSearch* search, std::int64_t skip,
                                    int limit, bool backward) {
        BoundSql sql(false);
        Statement statement(
            *database_, viewPageSql(view_, viewSql(), range, search, backward, sql) + " LIMIT ? OFFSET ?");
        // A bare ? takes the number after the highest one used so far, so limit and skip must be
        // added after the values that viewPageSql collected, in this order.
        sql.values().push_back(std::int64_t{limit});
        sql.values().push_back(skip);
        Run run(statement);
        bindAll(run, sql.values(), 1);
        const int keys = static_cast<int>(hidden());
        std::vector<StoredRow> rows;
        bool checked = false;
        while (run.step()) {
            // The first row is enough, as the definition cannot change during one run. An empty
            // page holds no values that could be misread, so it goes unchecked.
            if (!checked) requireFieldsAsRead(statement, keys);
            checked = true;
            const int columns = statement.columnCount();
            StoredRow row;
            for (int i = 0; i < keys; ++i) row.key.push_back(statement.column(i));
            for (int i = keys; i < columns; ++i) row.values.push_back(statement.column(i));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Runs one of the four kept statements. A null key goes with the two that have no bound, which
    // contain no marks from ?3 on.
    std::vector<StoredRow> read(Statement& statement, const RowKey* key, std::int64_t skip, int limit) {
        Run run(statement);
        run.bind(1, std::int64_t{limit});
        run.bind(2, skip);
        if (key)
            for (std::size_t i = 0; i < key->size(); ++i) run.bind(static_cast<int>(i) + 3, (*key)[i]);
        const int keys = static_cast<int>(identity_.size());
        std::vector<StoredRow> rows;
        bool checked = false;
        // `limit` must not be negative: the cast would turn it into an enormous size.
        rows.reserve(static_cast<std::size_t>(limit));
        while (run.step()) {
            // Known only once a step has compiled the statement afresh.
            if (!checked) requireFieldsAsRead(statement);
            checked = true;
            const int columns = statement.columnCount();
            StoredRow row;
            row.key.reserve(static_cast<std::size_t>(keys));
            row.values.reserve(static_cast<std::size_t>(columns - keys));
            for (int i = 0; i < keys; ++i) row.key.push_back(statement.column(i));
            for (int i = keys; i < columns; ++i) row.values.push_back(statement.column(i));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Declared ahead of the statements, so it is destroyed after them and the connection is still
    // open when they are finalized.
    const std::shared_ptr<SqliteDatabase> database_;
    const Target target_;
    // Built from target_ in the constructor, so it must stay declared after it.
    const std::string from_;
    std::vector<std::string> identity_;
    const RowView view_;
    // Already quoted for use in SQL; empty when the set is not sorted.
    std::optional<std::string> sortColumn_;
    std::string keyMatch_;
    // These four are filled for plain sets only, so the read methods must check view_.plain()
    // before using them.
    std::optional<Statement> forwardFirst_;
    std::optional<Statement> forwardAfter_;
    std::optional<Statement> backwardLast_;
    std::optional<Statement> backwardBefore_;
    std::optional<Statement> count_;
};

// ---- any other query: read-only, read forwards through one cursor ----

class QueryRecordSet final : public PagedRecordSet {
  public:
    // The base is initialized before the members, so the fields are read from `cursor` before it
    // is moved into cursor_.
    QueryRecordSet(
        std::shared_ptr<SqliteDatabase> database, RawStatement cursor, std::string sql, PagingLimits limits,
        std::string readOnlyMessage = "the result of this query is read-only: it has no row identity")
        : PagedRecordSet(fieldsOf(cursor.get()), false, limits),
          database_(std::move(database)),
          cursor_(std::move(cursor)),
          sql_(std::move(sql)),
          readOnlyMessage_(std::move(readOnlyMessage)) {}
    // Takes back this set's share in the database's count of open cursors; without it the count
    // would stay too high after the set is gone.
    ~QueryRecordSet() override {
        sqlite3_reset(cursor_.get());
        hold(false);
    }

    void begin() {
        database_->serverOperation([&] { start(); });
    }
    std::shared_ptr<DbDatabase> database() const override { return database_; }

  protected:
    std::vector<StoredRow> readForward(const RowKey*, std::int64_t skip, int limit) override {
        return database_->serverOperation([&] {
            // The cursor cannot step back, so a page that starts before the present position runs
            // the query again from its first row.
            if (skip < position_) resetReads();
            std::vector<StoredRow> rows;
            while (!atEnd_ && static_cast<int>(rows.size()) < limit) {
                if (!step()) break;
                // Rows up to `skip` are stepped over and dropped. With skip 20 and limit 10 from a
                // fresh cursor, 30 rows are stepped and the 21st to the 30th are kept; a next call
                // with skip 30 goes straight on.
                if (position_ > skip) rows.push_back({{}, values()});
            }
            return rows;
        });
    }
    std::vector<StoredRow> readBackward(const RowKey*, std::int64_t, int) override { return {}; }
    bool canReadBackward() const override { return false; }

    std::int64_t countAll() override {
        return database_->serverOperation([&] {
            // A second statement of the same text leaves the cursor and its position alone. It
            // steps through the entire result, so counting costs as much as running the query in
            // full.
            Statement counter(*database_, sql_);
            std::int64_t count = 0;
            Run run(counter);
            while (run.step()) ++count;
            return count;
        });
    }
    RowKey updateRow(const RowKey&, const std::vector<FieldChange>&, const std::vector<Value>&) override {
        throw readOnly();
    }
    void deleteRow(const RowKey&, const std::vector<Value>&) override { throw readOnly(); }
    void insertRow(const std::vector<std::pair<int, Value>>&) override { throw readOnly(); }
    void resetReads() override {
        sqlite3_reset(cursor_.get());
        hold(false);
        position_ = 0;
        atEnd_ = false;
    }
    std::string readOnlyMessage() const override { return readOnlyMessage_; }

  private:
    Failure readOnly() const { return failures::component(readOnlyMessage()); }

    // Moves to the next row; false at the end, while a failure is thrown by check().
    bool step() {
        const int rc = sqlite3_step(cursor_.get());
        if (rc == SQLITE_ROW) {
            ++position_;
            hold(true);
            return true;
        }
        // At the end the cursor lets go of its read at once, so it holds no lock while idle.
        sqlite3_reset(cursor_.get());
        hold(false);
        if (rc != SQLITE_DONE) {
            // The reset has put the cursor back at the start, and the position must say so before
            // check() throws. Otherwise a later read would skip too few rows.
            position_ = 0;
            database_->check(rc, "reading the rows");
        }
        atEnd_ = true;
        return false;
    }
    // Tells the database of changes only. Without the comparison, step() would add one to the
    // count of held cursors for each row, and a single release would not bring it back.
    void hold(bool held) {
        if (held != held_) database_->cursorHeld(held);
        held_ = held;
    }
    std::vector<Value> values() const {
        std::vector<Value> row;
        for (int i = 0; i < sqlite3_column_count(cursor_.get()); ++i)
            row.push_back(columnValue(cursor_.get(), i));
        return row;
    }

    // Declared before cursor_, so the cursor is finalized while the connection is still held.
    const std::shared_ptr<SqliteDatabase> database_;
    RawStatement cursor_;
    const std::string sql_;
    const std::string readOnlyMessage_;
    std::int64_t position_ = 0;  // rows stepped since the cursor was reset
    bool atEnd_ = false;
    bool held_ = false;  // stepped and not reset: open between calls
};

}  // namespace

// Gives the selected table's name, with its schema when the text has one: a name of one part
// leaves the schema open, as in t, while main.t fills both.
std::optional<SelectedName> parseSimpleSelect(const std::string& sql) {
    const auto parts = tableOfSelectAll(sql, kSqliteDialect);
    if (!parts) return std::nullopt;
    if (parts->size() == 1) return SelectedName{std::nullopt, parts->front().text};
    return SelectedName{parts->front().text, parts->back().text};
}

std::shared_ptr<PagedRecordSet> openRecordSet(std::shared_ptr<SqliteDatabase> database,
                                              const std::string& sql, PagingLimits limits,
                                              const RowView& view) {
    if (const auto selected = parseSimpleSelect(sql)) {
        // A name that is not found falls through to the general path, where SQLite compiles the
        // text and words the failure itself.
        if (const auto target = findTarget(*database, *selected)) {
            const std::string from = quoted(target->schema) + "." + quoted(target->name);
            const std::vector<std::string> identity = identityOf(*target, columnsOf(*database, *target));
            // Without an identity to page by, one run of the query stepped on: pages by offset
            // would run it again for each page, and may see its rows in another order.
            if (identity.empty()) {
                if (!view.plain())
                    throw failures::component(
                        quoted(target->name) +
                        " cannot be sorted or filtered here: its rows have no identity");
                const std::string select = "SELECT * FROM " + from;
                sqlite3_stmt* raw = nullptr;
                const int rc = sqlite3_prepare_v2(database->handle(), select.c_str(), -1, &raw, nullptr);
                // Owned before the check, so a throw from check() cannot leak the statement.
                RawStatement cursor(raw, &sqlite3_finalize);
                database->check(rc, "opening the table");
                auto set = std::make_shared<QueryRecordSet>(
                    database, std::move(cursor), select, limits,
                    quoted(target->name) + " is read-only: it has no row identity");
                set->begin();
                return set;
            }
            auto set = std::make_shared<TableRecordSet>(database, fieldsOfTable(*database, from), *target,
                                                        identity, limits, view);
            set->begin();
            return set;
        }
    }
    if (!view.plain()) throw failures::component("only a table's rows can be sorted or filtered");
    // Only the first statement of the text is ever compiled, and only a query may run.
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(database->handle(), sql.c_str(), -1, &raw, &tail);
    RawStatement cursor(raw, &sqlite3_finalize);
    database->check(rc, "opening the query");
    // Blank text or a lone comment compiles without an error but gives a null statement, so the
    // result code alone does not show it.
    if (!cursor) throw failures::component("opening the query: the SQL text holds no statement");
    // Asked while the statement is merely compiled, so an INSERT or UPDATE is turned away before
    // it has any effect.
    if (!sqlite3_stmt_readonly(cursor.get()))
        throw failures::component(
            "opening the query: only a query can be opened as a record set; nothing was run");
    // `tail` points just past the first statement. From "SELECT 1; SELECT 2" this keeps "SELECT
    // 1;", the part the cursor runs, and countAll() later counts that same part.
    std::string first(sql.c_str(), static_cast<std::size_t>(tail - sql.c_str()));
    auto set = std::make_shared<QueryRecordSet>(database, std::move(cursor), std::move(first), limits);
    set->begin();
    return set;
}

}  // namespace dbclient::sqlite
