/*
 * Reads the CREATE texts of tables, indexes and views into definitions without asking SQLite. The
 * text is split into tokens, and a Cursor walks them through one small function per grammar rule.
 * Wherever a rule is not met exactly, require throws Unsure, and the public parse functions turn
 * that into an empty result, so a partly read definition never gets out. TableReader gathers
 * columns and keys first and matches key names to columns at the end. An index is read against the
 * finished definition of its table, and viewColumns joins a parsed view with its table in the same
 * way.
 */
#include "dbclient/sqlite/sqlite_table_definition.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "dbclient/sqlite/sqlite_sql_tokens.h"

namespace dbclient::sqlite {

namespace {

using namespace std::string_view_literals;

// Thrown where the text says something this reader does not follow exactly.
struct Unsure {};

// This is control flow, not an assertion: it works in every build and ends the whole parse.
void require(bool condition) {
    if (!condition) throw Unsure{};
}

// Only ASCII letters are folded, as in SQLite's own names, so "ID" equals "id" but "É" differs
// from "é". The sizes are compared first because the views need not end in a zero byte.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Tokens [at, end) of one statement.
class Cursor {
  public:
    // The cursor refers to the vector without owning it, so the tokens must outlive it. A copy
    // moves on independently, which lets a part of the statement be read with its own end.
    Cursor(const std::vector<SqlToken>& tokens, std::size_t at, std::size_t end)
        : t_(tokens), at_(at), end_(end) {}

    bool done() const { return at_ >= end_; }
    std::size_t at() const { return at_; }
    // Throws Unsure past the end, whereas sees() just answers false there.
    const SqlToken& peek(std::size_t ahead = 0) const {
        require(at_ + ahead < end_);
        return t_[at_ + ahead];
    }
    bool sees(std::string_view word, std::size_t ahead = 0) const {
        return at_ + ahead < end_ && t_[at_ + ahead].is(word);
    }
    bool sees(char punctuation, std::size_t ahead = 0) const {
        return at_ + ahead < end_ && t_[at_ + ahead].is(punctuation);
    }
    // Moves on only on a match, so alternatives can be tried one after another.
    bool accept(std::string_view word) { return sees(word) && (++at_, true); }
    bool accept(char punctuation) { return sees(punctuation) && (++at_, true); }
    void expect(std::string_view word) { require(accept(word)); }
    void expect(char punctuation) { require(accept(punctuation)); }
    const SqlToken& next() {
        require(at_ < end_);
        return t_[at_++];
    }
    std::string name() {
        const SqlToken& token = next();
        require(token.isName());
        return token.text();
    }
    // Past a parenthesised group that starts here; the index of its closing parenthesis.
    std::size_t skipGroup() {
        expect('(');
        // The opening parenthesis is already taken, hence the depth of 1. For "(a(1), b)" it goes
        // to 2 at the inner parenthesis, back to 1, and reaches 0 at the last token. An unclosed
        // group runs into next(), which throws.
        for (int depth = 1; depth > 0;) {
            const SqlToken& token = next();
            if (token.is('(')) ++depth;
            if (token.is(')')) --depth;
        }
        return at_ - 1;
    }
    // The index counts from the start of the whole statement, as at() does, and is not checked
    // against the cursor's end.
    const SqlToken& token(std::size_t index) const { return t_[index]; }

  private:
    const std::vector<SqlToken>& t_;
    std::size_t at_;
    const std::size_t end_;
};

// The source text from the start of one token to the end of another.
std::string_view span(const SqlToken& first, const SqlToken& last) {
    return {first.raw.data(), static_cast<std::size_t>(last.raw.data() + last.raw.size() - first.raw.data())};
}

// Tells "1.5" from "1 . 5", a difference the tokens alone no longer show.
bool adjacent(const SqlToken& before, const SqlToken& after) {
    return before.raw.data() + before.raw.size() == after.raw.data();
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool startsWithDigit(const SqlToken& token) {
    return token.kind == SqlToken::Word && std::isdigit(static_cast<unsigned char>(token.raw[0]));
}

// Words with other characters, such as letters outside ASCII, are refused, and the callers then
// give up.
bool isIdentifierWord(const SqlToken& token) {
    if (token.kind != SqlToken::Word || startsWithDigit(token)) return false;
    for (const char c : token.raw)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The type names SQLite keeps by their kind and reports in capitals.
std::string reportedType(std::string_view written) {
    // The whole type has to match: "integer" becomes "INTEGER", while "integer(5)" and "varchar"
    // stay as written.
    for (const std::string_view standard : {"ANY"sv, "BLOB"sv, "INT"sv, "INTEGER"sv, "REAL"sv, "TEXT"sv})
        if (sameName(written, standard)) return std::string(standard);
    return std::string(written);
}

// A number as one token would be to SQLite: 12, 1.5, .5, 1e-3, 0x1F.
const SqlToken& numberEnd(Cursor& in) {
    const SqlToken* last = &in.next();
    require(startsWithDigit(*last) ||
            (last->is('.') && startsWithDigit(in.peek()) && adjacent(*last, in.peek())));
    // Joins tokens as long as nothing stands between them. "1e-3" comes as "1e", "-" and "3": the
    // sign is taken because the token before it ends in e, then the digits follow. In "1-3" the
    // sign ends the number after "1".
    while (!in.done() && adjacent(*last, in.peek())) {
        const SqlToken& following = in.peek();
        const bool exponentSign =
            (following.is('+') || following.is('-')) && (last->raw.back() == 'e' || last->raw.back() == 'E');
        if (following.kind != SqlToken::Word && !following.is('.') && !exponentSign) break;
        last = &in.next();
    }
    return *last;
}

// Gives the default as source text, not as a value: quotes stay on a string, and an expression
// loses only its outer parentheses and the blanks inside them, so "( 1 + 2 )" gives "1 + 2".
std::string defaultText(Cursor& in) {
    const SqlToken& first = in.peek();
    if (first.is('(')) {
        const std::size_t open = in.at();
        const std::size_t close = in.skipGroup();
        const SqlToken& o = in.token(open);
        const SqlToken& c = in.token(close);
        return std::string(
            trimmed({o.raw.data() + 1, static_cast<std::size_t>(c.raw.data() - o.raw.data() - 1)}));
    }
    // After a sign only a number is followed. Blanks after the sign are kept, so "- 5" stays "-
    // 5".
    if (first.is('-') || first.is('+')) {
        in.next();
        return std::string(span(first, numberEnd(in)));
    }
    if (startsWithDigit(first) || first.is('.')) return std::string(span(first, numberEnd(in)));
    in.next();
    // A blob literal such as X'00' is a word and a string with nothing between them; both belong
    // to the default.
    if (first.is("X") && !in.done() && in.peek().kind == SqlToken::String && adjacent(first, in.peek()))
        return std::string(span(first, in.next()));
    // Words such as NULL or CURRENT_TIME pass here and are kept in the case in which they were
    // written.
    require(first.kind == SqlToken::String || first.kind == SqlToken::Quoted || isIdentifierWord(first));
    return std::string(first.raw);
}

// [IF NOT EXISTS] [schema.]name of what a CREATE statement makes.
void skipCreatedName(Cursor& in) {
    if (in.sees("IF")) {
        in.next();
        in.expect("NOT");
        in.expect("EXISTS");
    }
    in.name();
    if (in.accept('.')) in.name();
}

// True for ON CONFLICT REPLACE, which moves a key's index behind the others in SQLite's list.
bool skipConflictClause(Cursor& in) {
    if (!in.accept("ON")) return false;
    in.expect("CONFLICT");
    // These resolutions give the same answer as no clause at all, since callers only need to know
    // about REPLACE.
    for (const std::string_view resolution : {"ROLLBACK"sv, "ABORT"sv, "FAIL"sv, "IGNORE"sv})
        if (in.accept(resolution)) return false;
    in.expect("REPLACE");
    return true;
}

// Returns one fixed spelling in capitals, however the action was written.
std::string referentialAction(Cursor& in) {
    if (in.accept("SET")) {
        if (in.accept("NULL")) return "SET NULL";
        in.expect("DEFAULT");
        return "SET DEFAULT";
    }
    if (in.accept("CASCADE")) return "CASCADE";
    if (in.accept("RESTRICT")) return "RESTRICT";
    in.expect("NO");
    in.expect("ACTION");
    return "NO ACTION";
}

// [NOT] DEFERRABLE [INITIALLY DEFERRED | INITIALLY IMMEDIATE]; false when there is none here.
bool skipDeferrable(Cursor& in) {
    // Looks two words ahead, because in "REFERENCES p NOT NULL" the NOT begins the next constraint
    // and must stay unread.
    if (in.sees("NOT") && in.sees("DEFERRABLE", 1)) in.next();
    if (!in.accept("DEFERRABLE")) return false;
    if (in.accept("INITIALLY")) require(in.accept("DEFERRED") || in.accept("IMMEDIATE"));
    return true;
}

// A list of plain names in parentheses: (a, "b" COLLATE x ASC, ...).
std::vector<std::string> nameList(Cursor& in, bool allowSortOrder) {
    // Stops before the closing parenthesis and leaves it to the caller. Without allowSortOrder a
    // COLLATE or DESC is therefore still there when the caller expects ")", and the parse ends.
    // With it, both are read and dropped.
    std::vector<std::string> names;
    in.expect('(');
    do {
        names.push_back(in.name());
        if (allowSortOrder) {
            if (in.accept("COLLATE")) in.name();
            if (!in.accept("ASC")) in.accept("DESC");
        }
    } while (in.accept(','));
    return names;
}

// REFERENCES parent [(columns)] [ON DELETE/UPDATE/INSERT action | MATCH name]... [deferrable]
ForeignKeyDefinition references(Cursor& in) {
    in.expect("REFERENCES");
    ForeignKeyDefinition key;
    key.table = in.name();
    // Without a column list `to` stays empty, which in SQLite refers to the parent's primary key.
    if (in.sees('(')) {
        key.to = nameList(in, false);
        in.expect(')');
    }
    // The clauses may come in any order and repeat; a later action for the same event replaces the
    // earlier one.
    for (;;) {
        if (in.accept("MATCH")) {
            in.name();
        } else if (in.sees("ON")) {
            in.next();
            if (in.accept("DELETE")) {
                key.onDelete = referentialAction(in);
            } else if (in.accept("UPDATE")) {
                key.onUpdate = referentialAction(in);
            } else {
                in.expect("INSERT");
                // Read only to get past it; the definition has no place for an insert action.
                referentialAction(in);
            }
        } else {
            break;
        }
    }
    skipDeferrable(in);
    return key;
}

// Reads one CREATE TABLE text, once: read() moves the result out. The tokens sit in a buffer
// shared by the thread and point into the SQL text, so the text must live until read() returns,
// and a second reader made on the same thread meanwhile would overwrite them.
class TableReader {
  public:
    // The tokens' room is the thread's, kept from one table to the next: a schema has thousands.
    explicit TableReader(std::string_view sql) : tokens_(buffer()) { tokenizeSql(sql, tokens_); }

    TableDefinition read() {
        Cursor in(tokens_, 0, tokens_.size());
        in.expect("CREATE");
        if (!in.accept("TEMP")) in.accept("TEMPORARY");
        in.expect("TABLE");
        skipCreatedName(in);
        const std::size_t open = in.at();
        const std::size_t close = in.skipGroup();
        // The body gets its own cursor that ends before the closing parenthesis, so no rule can
        // run on into the table options. `in` already stands behind the group.
        readBody(Cursor(tokens_, open + 1, close));
        readOptions(in);
        // Key names are matched only now, when all columns are known and their types read.
        finish();
        // table_ is a member, so without the move the return would copy it.
        return std::move(table_);
    }

  private:
    // Only unquoted words count, so a column named "check" in quotes is still read as a column.
    static bool startsTableConstraint(const Cursor& in) {
        for (const std::string_view word : {"CONSTRAINT"sv, "PRIMARY"sv, "UNIQUE"sv, "CHECK"sv, "FOREIGN"sv})
            if (in.sees(word)) return true;
        return false;
    }

    void readBody(Cursor in) {
        table_.columns.reserve(16);
        do {
            if (startsTableConstraint(in)) break;
            readColumn(in);
        } while (in.accept(','));
        // Table constraints follow the columns; commas between them are optional.
        while (!in.done()) {
            in.accept(',');
            readTableConstraint(in);
        }
    }

    void readColumn(Cursor& in) {
        ColumnDefinition column;
        column.name = in.name();
        readType(in, column);
        // Stored before its constraints are read, so that they change the stored column. The
        // reference from back() stays valid because no column is added while they are read.
        table_.columns.push_back(std::move(column));
        while (!in.done() && !in.sees(',')) readColumnConstraint(in, table_.columns.back());
    }

    static bool endsType(const Cursor& in) {
        for (const std::string_view word :
             {"CONSTRAINT"sv, "DEFAULT"sv, "NULL"sv, "NOT"sv, "PRIMARY"sv, "UNIQUE"sv, "CHECK"sv,
              "REFERENCES"sv, "COLLATE"sv, "AS"sv, "GENERATED"sv, "DEFERRABLE"sv})
            if (in.sees(word)) return true;
        return in.done() || in.sees(',');
    }

    static void readType(Cursor& in, ColumnDefinition& column) {
        // A column may have no type at all; declaredType is then left untouched.
        if (endsType(in)) return;
        const SqlToken& first = in.peek();
        const SqlToken* last = nullptr;
        // A type may be several words. For "DOUBLE PRECISION" the loop ends with `last` on the
        // second word, and the span covers both.
        while (!endsType(in) && !in.sees('(')) {
            const SqlToken& word = in.next();
            require(isIdentifierWord(word) && !word.is("ALWAYS"));
            last = &word;
        }
        require(last != nullptr);
        if (in.sees('(')) {
            // Takes the size along: in "DECIMAL(10, 2)" `last` moves to the closing parenthesis,
            // so the type keeps the text as written, blank included. Anything but numbers, signs,
            // points and commas ends the parse.
            in.next();
            for (;;) {
                const SqlToken& token = in.next();
                if (token.is(')')) {
                    last = &token;
                    break;
                }
                require(token.is(',') || token.is('+') || token.is('-') || token.is('.') ||
                        startsWithDigit(token));
            }
        }
        column.declaredType = reportedType(span(first, *last));
    }

    // Reads one constraint per call. Each call takes at least one token or throws, so the loop in
    // readColumn comes to an end.
    void readColumnConstraint(Cursor& in, ColumnDefinition& column) {
        if (in.accept("CONSTRAINT")) in.name();
        if (in.accept("PRIMARY")) {
            in.expect("KEY");
            // INTEGER PRIMARY KEY DESC is not the rowid in SQLite, but finish() would take it for
            // one.
            require(!in.sees("DESC"));
            in.accept("ASC");
            const bool replace = skipConflictClause(in);
            if (in.accept("AUTOINCREMENT")) table_.autoIncrement = true;
            primaryKey({column.name}, replace);
        } else if (in.sees("NOT") && in.sees("NULL", 1)) {
            // Both words were checked before either is taken, since NOT may also begin NOT
            // DEFERRABLE, which the last branch reads.
            in.next();
            in.next();
            column.notNull = true;
            skipConflictClause(in);
        } else if (in.accept("NULL")) {
            skipConflictClause(in);
        } else if (in.accept("UNIQUE")) {
            keys_.push_back({false, skipConflictClause(in), {column.name}});
        } else if (in.accept("CHECK")) {
            in.skipGroup();
        } else if (in.accept("DEFAULT")) {
            column.defaultText = defaultText(in);
        } else if (in.accept("COLLATE")) {
            column.collation = in.name();
        } else if (in.sees("REFERENCES")) {
            ForeignKeyDefinition key = references(in);
            // A single column can refer to one parent column at most; none means that no list was
            // written.
            require(key.to.size() <= 1);
            key.from = {column.name};
            table_.foreignKeys.push_back(std::move(key));
        } else if (in.sees("GENERATED") || in.sees("AS")) {
            if (in.accept("GENERATED")) in.expect("ALWAYS");
            in.expect("AS");
            in.skipGroup();
            // These are the numbers SQLite gives in table_xinfo: 2 for a virtual generated column,
            // 3 for a stored one. Without either word the column is virtual.
            column.hidden = in.accept("STORED") ? 3 : 2;
            if (column.hidden == 2) in.accept("VIRTUAL");
        } else {
            // A deferrable clause may stand on its own; any other word ends the parse.
            require(skipDeferrable(in));
        }
    }

    void readTableConstraint(Cursor& in) {
        if (in.accept("CONSTRAINT")) in.name();
        if (in.accept("PRIMARY")) {
            in.expect("KEY");
            std::vector<std::string> names;
            in.expect('(');
            do {
                names.push_back(in.name());
                // A sort order or collation in a UNIQUE list is dropped, but here COLLATE and DESC
                // end the parse.
                require(!in.sees("COLLATE") && !in.sees("DESC"));
                in.accept("ASC");
            } while (in.accept(','));
            // In a table constraint AUTOINCREMENT stands inside the parentheses, after the last
            // column.
            if (in.accept("AUTOINCREMENT")) table_.autoIncrement = true;
            in.expect(')');
            primaryKey(std::move(names), skipConflictClause(in));
        } else if (in.accept("UNIQUE")) {
            std::vector<std::string> names = nameList(in, true);
            in.expect(')');
            keys_.push_back({false, skipConflictClause(in), std::move(names)});
        } else if (in.accept("CHECK")) {
            in.skipGroup();
            skipConflictClause(in);
        } else {
            in.expect("FOREIGN");
            in.expect("KEY");
            std::vector<std::string> from = nameList(in, false);
            in.expect(')');
            ForeignKeyDefinition key = references(in);
            key.from = std::move(from);
            // The columns pair up by position, so a list of parent columns must be as long as the
            // list of own columns.
            require(key.to.empty() || key.to.size() == key.from.size());
            table_.foreignKeys.push_back(std::move(key));
        }
    }

    void readOptions(Cursor& in) {
        if (in.done()) return;
        do {
            // A table without a rowid keeps its primary key as an index of its own, which the
            // catalog leaves to SQLite.
            in.expect("STRICT");
            // Also used by finish(), which is why the options are read before it runs.
            table_.strict = true;
        } while (in.accept(','));
        require(in.done());
    }

    void primaryKey(std::vector<std::string> names, bool replace) {
        // A second primary key, whether on a column or on the table, ends the parse.
        require(!hasPrimaryKey_);
        hasPrimaryKey_ = true;
        keys_.push_back({true, replace, std::move(names)});
    }

    // Finds the one column of that name. An unknown name, or one that fits two columns, ends the
    // parse. The reference stays valid because finish() adds no columns.
    ColumnDefinition& column(const std::string& name) {
        ColumnDefinition* found = nullptr;
        for (auto& column : table_.columns)
            if (sameName(column.name, name)) {
                require(!found);
                found = &column;
            }
        require(found != nullptr);
        return *found;
    }

    // Goes through the keys in the order of the text, which is also the order of keyIndexes.
    void finish() {
        for (auto& [primary, replace, names] : keys_) {
            // Takes over the column's own spelling: a key on ID for a column written id is stored
            // as id.
            for (auto& name : names) name = column(name).name;
            if (primary) {
                // A lone INTEGER key is the rowid itself and needs no index.
                const bool rowid = names.size() == 1 && column(names[0]).declaredType == "INTEGER";
                for (std::size_t i = 0; i < names.size(); ++i) {
                    ColumnDefinition& key = column(names[i]);
                    // An order of 0 means not in the key, so another value here shows a column
                    // listed twice.
                    require(key.pkOrder == 0);
                    // Positions count from 1 in the order of the key: PRIMARY KEY (b, a) gives b 1
                    // and a 2.
                    key.pkOrder = static_cast<int>(i + 1);
                    // A STRICT table's key refuses NULL, and SQLite reports it NOT NULL; the rowid
                    // takes a new number for NULL instead.
                    if (table_.strict && !rowid) key.notNull = true;
                }
                // Leaves before the check on `replace`, so a rowid key with ON CONFLICT REPLACE is
                // still accepted: it has no index whose place could change.
                if (rowid) continue;
            }
            require(!replace);
            // Two constraints over the same columns share one index; SQLite's rules for which is
            // kept are left to SQLite.
            for (const auto& earlier : table_.keyIndexes) require(!sameColumns(earlier, names));
            table_.keyIndexes.push_back(std::move(names));
        }
        // Only the table's own side is respelled; the parent's names stay as written, since the
        // parent's columns are not known here.
        for (auto& key : table_.foreignKeys)
            for (auto& name : key.from) name = column(name).name;
    }

    // The order counts: (a, b) and (b, a) are different keys.
    static bool sameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameName(a[i], b[i])) return false;
        return true;
    }

    // A PRIMARY KEY or UNIQUE constraint as met in the text, held until finish() can match its
    // names. `replace` is set for ON CONFLICT REPLACE.
    struct Key {
        bool primary;
        bool replace;
        std::vector<std::string> names;
    };

    static std::vector<SqlToken>& buffer() {
        thread_local std::vector<SqlToken> tokens;
        return tokens;
    }

    std::vector<SqlToken>& tokens_;
    TableDefinition table_;
    std::vector<Key> keys_;
    bool hasPrimaryKey_ = false;
};

// One indexed column: a plain name of the table, or anything else, which is an expression.
std::string indexedColumn(Cursor in, const TableDefinition& table) {
    const SqlToken& first = in.peek();
    // A string or a parenthesised name may still be a column to SQLite.
    require(first.kind != SqlToken::String && !first.is('('));
    if (first.kind == SqlToken::Word || first.kind == SqlToken::Quoted) {
        in.next();
        if (in.accept("COLLATE")) in.name();
        if (!in.accept("ASC")) in.accept("DESC");
        // Nothing left means a plain column: "name COLLATE NOCASE DESC" gives the name. In
        // "lower(name)" the parenthesis is still there after the first word, so it counts as an
        // expression.
        if (in.done()) {
            const std::string name = first.text();
            for (const auto& column : table.columns)
                if (sameName(column.name, name)) return column.name;
            // A lone word that is no column of the table, such as rowid, is not guessed at.
            throw Unsure{};
        }
    }
    return "<expression>";
}

}  // namespace

// Only Unsure becomes an empty result; other exceptions, such as running out of memory, pass
// through.
std::optional<TableDefinition> parseTableDefinition(std::string_view sql) {
    try {
        return TableReader(sql).read();
    } catch (const Unsure&) {
        return std::nullopt;
    }
}

std::optional<IndexDefinition> parseIndexDefinition(std::string_view sql, const TableDefinition& table) {
    try {
        const std::vector<SqlToken> tokens = tokenizeSql(sql);
        Cursor in(tokens, 0, tokens.size());
        IndexDefinition index;
        in.expect("CREATE");
        index.unique = in.accept("UNIQUE");
        in.expect("INDEX");
        skipCreatedName(in);
        in.expect("ON");
        // The table's name is read but not compared, so the caller must pass the definition of the
        // table the index is on.
        in.name();
        const std::size_t open = in.at();
        const std::size_t close = in.skipGroup();
        std::size_t start = open + 1;
        int depth = 0;
        // Splits at commas outside inner parentheses. In "(a, lower(b))" the comma at depth 0 ends
        // "a"; the inner pair raises the depth to 1 and back, and the closing parenthesis itself
        // ends "lower(b)". That is why the loop includes `close`.
        for (std::size_t i = start; i <= close; ++i) {
            if (tokens[i].is('(')) ++depth;
            if (tokens[i].is(')')) --depth;
            if ((depth == 0 && tokens[i].is(',')) || i == close) {
                // An item without tokens, as between two commas, ends the parse.
                require(i > start);
                index.columns.push_back(indexedColumn(Cursor(tokens, start, i), table));
                start = i + 1;
            }
        }
        if (in.accept("WHERE")) {
            // The condition is not read; it is enough that there is one.
            require(!in.done());
            index.partial = true;
        } else {
            require(in.done());
        }
        return index;
    } catch (const Unsure&) {
        return std::nullopt;
    }
}

namespace {

// A name as SQLite takes it for a column or table: quoted, or a word that is no keyword (a string
// would be a value, CURRENT_TIME a function, NULL a value).
std::string plainName(Cursor& in) {
    const SqlToken& token = in.next();
    // Stricter than Cursor::name(), which takes strings and keywords too. sqlite3_keyword_check
    // gives 0 for a word that is no keyword.
    require(token.kind == SqlToken::Quoted ||
            (token.kind == SqlToken::Word &&
             sqlite3_keyword_check(token.raw.data(), static_cast<int>(token.raw.size())) == 0));
    return token.text();
}

// An item of the select list: a column by name, perhaps qualified, perhaps renamed with AS.
ViewSelect::Item viewItem(Cursor& in, std::string& qualifier) {
    ViewSelect::Item item;
    item.column = plainName(in);
    if (in.accept('.')) {
        // The first name turns out to be the qualifier only once the point is seen: "t.a AS b"
        // gives qualifier t, column a and alias b.
        qualifier = std::move(item.column);
        item.column = plainName(in);
    }
    if (in.accept("AS")) item.alias = plainName(in);
    return item;
}

}  // namespace

std::optional<ViewSelect> parseViewSelect(std::string_view sql) {
    try {
        const std::vector<SqlToken> tokens = tokenizeSql(sql);
        Cursor in(tokens, 0, tokens.size());
        in.expect("CREATE");
        if (!in.accept("TEMP")) in.accept("TEMPORARY");
        in.expect("VIEW");
        skipCreatedName(in);
        // A list of column names, WITH, DISTINCT, compound selects, joins: all for SQLite to tell.
        in.expect("AS");
        in.expect("SELECT");
        in.accept("ALL");
        ViewSelect view;
        // Kept until FROM is read, because the table's name and alias come after the items.
        std::vector<std::string> qualifiers;
        do {
            std::string qualifier;
            view.items.push_back(viewItem(in, qualifier));
            if (!qualifier.empty()) qualifiers.push_back(std::move(qualifier));
        } while (in.accept(','));
        in.expect("FROM");
        view.table = plainName(in);
        // A schema before the table's name or a table-valued function is not followed.
        require(!in.sees('.') && !in.sees('('));
        std::string alias;
        if (in.accept("AS")) {
            alias = plainName(in);
        } else if (!in.done() && in.peek().kind == SqlToken::Quoted) {
            alias = in.next().text();
        }
        // An alias replaces the table's name as qualifier, so "SELECT t.a FROM t AS x" is not
        // accepted.
        const std::string& own = alias.empty() ? view.table : alias;
        for (const std::string& qualifier : qualifiers) require(sameName(qualifier, own));
        // What may follow filters or orders rows and leaves the columns alone; anything else, and
        // a second select anywhere after, is SQLite's to tell.
        require(in.done() || in.sees("WHERE") || in.sees("ORDER") || in.sees("LIMIT"));
        // Looks at every remaining token, at any depth, so a GROUP BY inside a subquery of the
        // WHERE clause also gives no result.
        for (; !in.done(); in.next())
            for (const std::string_view word : {"UNION"sv, "INTERSECT"sv, "EXCEPT"sv, "WINDOW"sv, "GROUP"sv})
                require(!in.sees(word));
        return view;
    } catch (const Unsure&) {
        return std::nullopt;
    }
}

// `table` must be the definition of view.table; this is not checked here. The columns come in the
// order of the select list.
std::optional<std::vector<ViewColumn>> viewColumns(const ViewSelect& view, const TableDefinition& table) {
    std::vector<ViewColumn> columns;
    columns.reserve(view.items.size());
    for (const ViewSelect::Item& item : view.items) {
        const auto source =
            std::find_if(table.columns.begin(), table.columns.end(),
                         [&](const ColumnDefinition& c) { return sameName(c.name, item.column); });
        // An item such as rowid names no declared column, so there is no type to give.
        if (source == table.columns.end()) return std::nullopt;
        // Without AS a column keeps the table's spelling of its name.
        std::string name = item.alias ? *item.alias : source->name;
        // SQLite makes up new names for repeated ones, so "a, A" gives nothing rather than two
        // equal names.
        for (const ViewColumn& earlier : columns)
            if (sameName(earlier.name, name)) return std::nullopt;
        columns.push_back({std::move(name), source->declaredType});
    }
    return columns;
}

}  // namespace dbclient::sqlite
