/*
 * Turns rows of the PostgreSQL catalog into metadata objects for a database, a schema, a relation,
 * a type or a routine. `describe` resolves the name and either lists the database's schemas, hands
 * a schema to a lazy reader, or reads one object by its oid. `SchemaReader` sends its queries
 * through a pipeline and takes the results strictly in the order sent, building everything in one
 * catalog. Order matters twice over: columns are read and sorted before the indexes and lists that
 * name them, and indexes are read before the relations that quote them.
 */
#include "dbclient/postgres/pg_metadata.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "dbclient/catalog.h"
#include "dbclient/catalog_layout.h"
#include "dbclient/column_attribute_names.h"
#include "dbclient/lazy_schema.h"
#include "dbclient/memory_metadata.h"
#include "dbclient/postgres/pg_beside_read.h"
#include "dbclient/postgres/pg_catalog_sql.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_resolve.h"
#include "dbclient/postgres/pg_second_session.h"
#include "dbclient/postgres/pg_table_info.h"

namespace dbclient::postgres {

namespace {

using ObjectPtr = std::shared_ptr<MemoryObject>;
namespace tc = type_code;

Value textOrNull(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return Null{};
    return text(r, row, col);
}
// A NULL stays a null value rather than becoming 0, so a missing number can be told from a real
// zero. std::stoll throws on text that holds no number, unlike the strtoll and atoi used elsewhere
// here, which give 0.
Value intOrNull(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return Null{};
    return static_cast<std::int64_t>(std::stoll(PQgetvalue(r, row, col)));
}
// Booleans arrive in text form as "t" or "f". NULL counts as false, so a caller can't tell the two
// apart.
bool flag(const PGresult* r, int row, int col) {
    return !PQgetisnull(r, row, col) && PQgetvalue(r, row, col)[0] == 't';
}

// Type oids whose modifier means a length or a precision.
constexpr std::int64_t kBpchar = 1042, kVarchar = 1043, kNumeric = 1700, kBit = 1560, kVarbit = 1562;

// Builds a column object from a row of the columns query, which has a hundred thousand rows in a
// large schema: the attribute names are found once, and texts go to the catalog without a string
// of their own.
class ColumnBuilder {
  public:
    explicit ColumnBuilder(Catalog& c) : c_(c), n_(c), comment_(c.name(layout::kComment)) {}

    // `name` is already catalog text, so the caller can keep the same handle for its column list.
    // `r` may be a whole result or a single streamed row, which is why the row number is a
    // parameter.
    Catalog::ObjectId build(const PGresult* r, int row, Catalog::Text schema, Catalog::Text name,
                            bool typeAttribute) const {
        const long long typeOid = std::strtoll(PQgetvalue(r, row, 4), nullptr, 10);
        const int typmod = std::atoi(PQgetvalue(r, row, 5));
        const int typlen = std::atoi(PQgetvalue(r, row, 6));
        std::optional<std::int64_t> size, precision, scale;
        // The modifier of char and varchar is the declared length plus 4, and -1 when none was
        // declared: varchar(20) has 24, giving size 20. Without a length the type falls through to
        // the `typlen` test, which is -1 for these types, so the size stays null.
        if ((typeOid == kBpchar || typeOid == kVarchar) && typmod >= 4) {
            size = typmod - 4;
        } else if ((typeOid == kBit || typeOid == kVarbit) && typmod >= 0) {
            // Bit types keep their length in the modifier without the offset of 4: bit(8) has 8.
            size = typmod;
        } else if (typeOid == kNumeric && typmod >= 4) {
            // The precision sits above the low 16 bits, after taking off 4. numeric(10,2) has
            // 655366: less 4 that is 655362, whose upper part is 10 and whose low 11 bits are 2.
            // For scale -2 the low bits are 2046; 2046 ^ 1024 is 1022, and less 1024 that is -2.
            precision = ((typmod - 4) >> 16) & 0xffff;
            // The scale is an 11-bit signed number (negative scales round to tens, hundreds ...).
            scale = (((typmod - 4) & 0x7ff) ^ 1024) - 1024;
        } else if (typlen > 0) {
            // Types of fixed width report their width in bytes, such as 4 for integer. Types of
            // variable width have a negative `typlen` and get no size.
            size = typlen;
        }
        c_.begin(typeAttribute ? tc::kTypeAttribute : tc::kColumn, schema, name);
        c_.addText(n_.name, name);
        c_.add(n_.position, static_cast<std::int64_t>(std::strtoll(PQgetvalue(r, row, 2), nullptr, 10)));
        addText(n_.dataType, r, row, 3);
        // The three numbers are added even when absent, as nulls, so a column object has the same
        // attributes whatever its type.
        addNumber(n_.dataSize, size);
        addNumber(n_.precision, precision);
        addNumber(n_.scale, scale);
        c_.add(n_.isNullable, flag(r, row, 7));
        // Attributes of a composite type get neither a default nor a primary key flag, so these
        // two are left out instead of being set to null.
        if (!typeAttribute) {
            addText(n_.defaultValue, r, row, 8);
            c_.add(n_.isPrimaryKey, flag(r, row, 9));
        }
        addText(n_.collation, r, row, 10);
        addText(comment_, r, row, 11);
        return c_.end();
    }

  private:
    void addText(Catalog::Text name, const PGresult* r, int row, int col) const {
        if (PQgetisnull(r, row, col))
            c_.addNull(name);
        else
            c_.addText(name, c_.text(std::string_view(PQgetvalue(r, row, col),
                                                      static_cast<std::size_t>(PQgetlength(r, row, col)))));
    }
    void addNumber(Catalog::Text name, const std::optional<std::int64_t>& number) const {
        if (number)
            c_.add(name, *number);
        else
            c_.addNull(name);
    }

    Catalog& c_;
    const ColumnAttributeNames n_;
    const Catalog::Text comment_;
};

// What is kept of a column until its relation is built: its number, for sorting and for finding
// the columns of an index, and its finished object, for the column list.
struct BuiltColumn {
    int position;
    Catalog::Text name;
    Catalog::ObjectId column;
};

constexpr const char* kColumnsFailure = "cannot read the catalog of columns";

// Every fact of one schema (or one object of it), read in a few bulk queries into one catalog.
class SchemaReader : public SchemaCatalog {
  public:
    using Objects = std::vector<std::pair<std::string, Catalog::ObjectId>>;

    // `relations`: the schema's, as resolving its name counted them, when known.
    SchemaReader(const PgConnection& connection, std::string schema, std::optional<std::string> oid,
                 std::optional<std::int64_t> relations = std::nullopt)
        : SchemaCatalog(schema),
          connection_(connection),
          schema_(std::move(schema)),
          oid_(std::move(oid)),
          relations_(relations) {}

    // name -> object, sorted by name.
    Objects all() {
        // Settings that let a large schema's columns, relations and indexes spread over the
        // server's parallel workers last until the sync point after them, the end of their
        // implicit transaction; the small reads after it would only wait for workers to start.
        // Inside the user's transaction the settings would outlast the read, and the read must see
        // what the transaction changed, so there it stays on one worker of this session.
        const bool spread = !connection_.inTransaction();
        // A second session is considered only outside a transaction and only when the relation
        // count is known, since the estimate weighs that count against the time to sign in and the
        // fastest round trip. Otherwise everything goes over this one session.
        if (spread && relations_ && connection_.secondSessionAllowed() &&
            secondSessionPays(*relations_, connection_.signInTime(), connection_.fastestTurn())) {
            readColumnsBeside();
        } else {
            // Everything at once, in one round trip.
            std::vector<PgPipeline::Query> list;
            // The settings must come first to apply to the reads after them. They add a result of
            // their own, which is taken below under the same condition; otherwise each later read
            // would get its predecessor's rows.
            if (spread) list.push_back(spreadLargeRead());
            list.push_back(read(catalog_sql::kColumns));
            for (PgPipeline::Query& query : rest(spread)) list.push_back(std::move(query));
            pipeline_ = std::make_unique<PgPipeline>(connection_, std::move(list));
            if (spread) query("the catalog's settings");
            // Built row by row as they arrive.
            pipeline_->stream([this](const PGresult* r) { addColumn(r, 0); });
        }
        // Rows may have arrived in any order. Both the binary search in `columnName` and the order
        // of the column lists rely on this sort, so it comes before the indexes and relations.
        sortColumns();
        readIndexes();
        Objects objects;
        // Built as they arrive, while the server still describes the views after them.
        pipeline_->stream([&](const PGresult* r) { readRelation(r, 0, objects); });
        // Types and routines follow in the order `rest` queued them. Composite types take their
        // attributes from the columns collected above.
        readTypes(objects);
        readRoutines(objects);
        // A stable sort, because names can repeat: overloaded functions share one, and a routine
        // may be named like a table. Equal names stay in the order read, with relations before
        // types and types before routines.
        std::stable_sort(objects.begin(), objects.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return objects;
    }
    // With the relation's lookup as a record set makes it, for opening it next.
    std::shared_ptr<MetadataObject> relation(const std::string& chain, std::optional<TableInfo>& table) {
        // The table lookup is queued behind the three catalog reads, so its result is the last one
        // taken, after the relation has been built.
        start({catalog_sql::kColumns, catalog_sql::kIndexes, catalog_sql::kRelations}, {tableLookup(chain)});
        readColumns(query("columns"));
        readIndexes();
        Objects objects;
        readRelations(query("tables and views"), objects);
        // Throws when the relation has vanished since its name was resolved, and so before `table`
        // is filled.
        std::shared_ptr<MetadataObject> object = single(objects);
        table = tableInfoOf(connection_, query("the table").get());
        return object;
    }
    std::shared_ptr<MetadataObject> type() {
        // The columns are needed only for a composite type's attributes, but are read for every
        // kind because the kind is known only from the types' rows.
        start({catalog_sql::kColumns, catalog_sql::kTypes});
        readColumns(query("columns"));
        Objects objects;
        readTypes(objects);
        return single(objects);
    }
    std::shared_ptr<MetadataObject> routine() {
        start({catalog_sql::kRoutines, catalog_sql::kArguments});
        Objects objects;
        readRoutines(objects);
        return single(objects);
    }

  private:
    // The columns, the large read, on the user's session; the rest meanwhile on a second session
    // that signs in while the columns arrive. When the columns are read first, or the server takes
    // no second session, the rest follows them here.
    void readColumnsBeside() {
        // A function rather than a list, since the queries may be needed twice: once for the
        // second session and again for this one if that session isn't used. Each session needs the
        // settings for itself.
        const auto withSettings = [this] {
            std::vector<PgPipeline::Query> list{spreadLargeRead()};
            for (PgPipeline::Query& query : rest(true)) list.push_back(std::move(query));
            return list;
        };
        BesideRead beside(connection_, withSettings());
        {
            // The block ends the columns' pipeline before another one is opened on the same
            // connection below. `beside` is declared outside it because that pipeline holds a
            // pointer to it.
            PgPipeline columns(connection_, {spreadLargeRead(), read(catalog_sql::kColumns)});
            columns.alongside(&beside);
            // Takes the result of the settings, so that the stream after it gets the rows of the
            // columns.
            columns.next();
            columns.stream([this](const PGresult* r) { addColumn(r, 0); });
        }
        if (beside.sent()) {
            // The session is kept in `beside_` along with its pipeline, because `beside` ends with
            // this method while the remaining results are read by later calls.
            beside_ = beside.takeSession();
            pipeline_ = beside.takePipeline();
        } else {
            beside.giveUp();
            pipeline_ = std::make_unique<PgPipeline>(connection_, withSettings());
        }
        // On either path the pipeline now starts with the settings' result. Once it is taken, the
        // indexes are next, just as when everything went over one session.
        query("the catalog's settings");
    }

    // The relation count goes along as text, or as NULL when it isn't known.
    PgPipeline::Query spreadLargeRead() const {
        return {catalog_sql::kSpreadLargeRead,
                {{schema_}, {relations_ ? std::optional(std::to_string(*relations_)) : std::nullopt}},
                "cannot read the catalog"};
    }
    // What follows the columns. The relations come last of the large reads: the server takes
    // longest over them, describing every view, and meanwhile the indexes are read here.
    std::vector<PgPipeline::Query> rest(bool spread) const {
        std::vector<PgPipeline::Query> list;
        list.push_back(read(catalog_sql::kIndexes));
        list.push_back(read(catalog_sql::kRelations));
        // `back()` is the relations' query here, so the mark has to be set before the small reads
        // are added. It ends the implicit transaction, and the settings with it, after the last
        // large read. Inside the user's transaction there are no such settings to end.
        list.back().endsTransaction = spread;
        for (const char* sql : {catalog_sql::kTypes, catalog_sql::kRoutines, catalog_sql::kArguments})
            list.push_back(read(sql));
        return list;
    }
    // An empty `oid_` is sent as NULL, which is how a read of the whole schema differs from a read
    // of one object. The choice of message compares pointers, not text, so it works only when the
    // constant `kColumns` itself is passed.
    PgPipeline::Query read(const char* sql) const {
        return {sql,
                {{schema_}, {oid_}},
                sql == catalog_sql::kColumns ? kColumnsFailure : "cannot read the catalog"};
    }
    // The catalog reads go to the server at once, in one round trip, and their results are read
    // in the order sent, each as it is needed, so we build from one while the server works on
    // the next.
    void start(std::initializer_list<const char*> queries, std::vector<PgPipeline::Query> more = {}) {
        std::vector<PgPipeline::Query> list;
        for (const char* sql : queries) list.push_back(read(sql));
        list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        pipeline_ = std::make_unique<PgPipeline>(connection_, std::move(list));
    }

    // `what` doesn't select a result: it only completes the message when no pipeline was started.
    // The call takes whatever comes next, so calls must follow the order in which the queries were
    // queued.
    PgResultPtr query(const char* what) const {
        if (!pipeline_) throw failures::component(std::string("no catalog read of ") + what);
        return pipeline_->next();
    }

    std::shared_ptr<MetadataObject> single(const Objects& objects) const {
        // The reader was given an oid that existed when the name was resolved, so no row means the
        // object has gone since. The SQLSTATE is the one `describe` uses for an unknown name.
        if (objects.empty())
            throw PgServerFailure("the schema object was dropped while it was being read", "42704",
                                  PgErrorKind::Other);
        return c_.object(objects.front().second);
    }

    // Per relation: its primary key's columns and the description of its indexes.
    void readIndexes() {
        const PgResultPtr result = query("indexes");
        const PGresult* r = result.get();
        // Index name and description per relation, collected first so that they can be sorted by
        // name before being joined.
        std::unordered_map<unsigned long, std::vector<std::pair<std::string, std::string>>> described;
        for (int i = 0, rows = PQntuples(r); i < rows; ++i) {
            const unsigned long relation = std::strtoul(PQgetvalue(r, i, 0), nullptr, 10);
            const auto found = columns_.find(relation);
            // Null when no columns were read for the relation; its index columns then appear as
            // "expression".
            const std::vector<BuiltColumn>* columns = found == columns_.end() ? nullptr : &found->second;
            const int keyColumns = std::atoi(PQgetvalue(r, i, 6));
            std::string names;
            const char* numbers = PQgetvalue(r, i, 5);
            // Column 5 holds column numbers separated by blanks, which strtol skips. Only the
            // first `keyColumns` are named: "2 1 5" with two key columns gives the names of
            // columns 2 and 1, in that order, and leaves out 5.
            for (int k = 0; k < keyColumns && *numbers; ++k) {
                char* end = nullptr;
                const long attnum = std::strtol(numbers, &end, 10);
                numbers = end;
                if (k) names += ", ";
                names +=
                    columns ? columnName(*columns, static_cast<int>(attnum)) : std::string_view("expression");
            }
            std::string index = text(r, i, 1);
            const bool primary = flag(r, i, 2);
            // The key's column names are stored apart as well, for the table's own primary key
            // attribute.
            if (primary) primaryKeys_[relation] = names;
            // The pieces build texts such as "orders_pkey PRIMARY KEY (id)" or "docs_body USING
            // gin (body) partial". UNIQUE isn't added to a primary key, and btree, the default
            // method, goes unmentioned.
            std::string description = index;
            if (primary)
                description += " PRIMARY KEY";
            else if (flag(r, i, 3))
                description += " UNIQUE";
            if (std::string_view(PQgetvalue(r, i, 4)) != "btree") description += " USING " + text(r, i, 4);
            description += " (" + names + ")";
            if (flag(r, i, 7)) description += " partial";
            described[relation].emplace_back(std::move(index), std::move(description));
        }
        for (auto& [relation, list] : described) {
            // Sorting by name makes the joined text independent of the order in which the server
            // returned the indexes.
            std::sort(list.begin(), list.end());
            std::string joined;
            for (const auto& [name, description] : list) joined += (joined.empty() ? "" : "; ") + description;
            indexes_[relation] = std::move(joined);
        }
    }

    // A column by its number among columns sorted by it; an index over an expression has 0.
    std::string_view columnName(const std::vector<BuiltColumn>& columns, int position) const {
        // Valid only once `sortColumns` has run. Any number not in the list, 0 included, comes
        // back as "expression".
        const auto found = std::lower_bound(columns.begin(), columns.end(), position,
                                            [](const BuiltColumn& c, int p) { return c.position < p; });
        if (found == columns.end() || found->position != position) return "expression";
        return c_.view(found->name);
    }

    // A relation without an entry gets null, not an empty text: it has no primary key, or no
    // indexes.
    static Value lookup(const std::unordered_map<unsigned long, std::string>& map, unsigned long relation) {
        const auto found = map.find(relation);
        return found == map.end() ? Value(Null{}) : Value(found->second);
    }

    // For a result that arrives whole, as for a single relation or type; `all` streams the rows
    // into `addColumn` itself and sorts afterwards.
    void readColumns(const PgResultPtr& result) {
        for (int i = 0, rows = PQntuples(result.get()); i < rows; ++i) addColumn(result.get(), i);
        sortColumns();
    }
    void addColumn(const PGresult* r, int row) {
        const bool typeAttribute = PQgetvalue(r, row, 12)[0] == 'c';
        const Catalog::Text name = c_.text(
            std::string_view(PQgetvalue(r, row, 1), static_cast<std::size_t>(PQgetlength(r, row, 1))));
        // A relation's columns mostly come one after the other.
        const unsigned long relation = std::strtoul(PQgetvalue(r, row, 0), nullptr, 10);
        // Remembering the last relation saves a hash lookup per row. The pointer stays good while
        // the map grows, since an unordered_map doesn't move its elements on rehashing. The null
        // test covers the first row, when `lastRelation_` has no meaning yet.
        if (!lastColumns_ || relation != lastRelation_) {
            lastColumns_ = &columns_[relation];
            lastRelation_ = relation;
        }
        // The column object is finished here, long before the relation that lists it. Throughout
        // this class a child is ended before its parent is begun, and the parent then refers to it
        // by id.
        lastColumns_->push_back({std::atoi(PQgetvalue(r, row, 2)), name,
                                 columnBuilder_.build(r, row, schemaText_, name, typeAttribute)});
    }
    void sortColumns() {
        for (auto& [relation, list] : columns_)
            std::sort(list.begin(), list.end(),
                      [](const BuiltColumn& a, const BuiltColumn& b) { return a.position < b.position; });
    }

    Catalog::ObjectId columnList(const std::string& relationOid, Catalog::Text relation, bool typeAttributes,
                                 std::int64_t& count) const {
        // A relation without columns still gets a list, empty and with a count of 0. `count` is
        // set here whatever it held before.
        count = 0;
        const auto found = columns_.find(std::strtoul(relationOid.c_str(), nullptr, 10));
        c_.begin(typeAttributes ? tc::kAttributeList : tc::kColumnList, schemaText_, relation);
        if (found != columns_.end())
            for (const BuiltColumn& c : found->second) {
                c_.addObject(c.name, c.column);
                ++count;
            }
        return c_.end();
    }

    void readRelations(const PgResultPtr& result, Objects& out) const {
        for (int i = 0, rows = PQntuples(result.get()); i < rows; ++i) readRelation(result.get(), i, out);
    }
    // Serves both a whole result, where `i` runs over the rows, and a stream, where it is 0 in a
    // result of one row.
    void readRelation(const PGresult* r, int i, Objects& out) const {
        const std::string name = text(r, i, 1);
        const Catalog::Text nameText = c_.text(name);
        const char kind = PQgetvalue(r, i, 2)[0];
        // The letters are PostgreSQL's relation kinds: S for a sequence, v for a view, m for a
        // materialized view. Whatever is none of these is described as a table.
        if (kind == 'S') {
            c_.begin(tc::kSequence, schemaText_, nameText);
            c_.addText(c_.name(layout::kObjectName), nameText);
            c_.addText(c_.name(layout::kSchemaName), schemaText_);
            c_.put(layout::kDataType, textOrNull(r, i, 16))
                .put(layout::kStartValue, intOrNull(r, i, 10))
                .put(layout::kIncrement, intOrNull(r, i, 11))
                .put(layout::kMinValue, intOrNull(r, i, 12))
                .put(layout::kMaxValue, intOrNull(r, i, 13))
                .put(layout::kCycles, flag(r, i, 14))
                .put(layout::kLastValue, intOrNull(r, i, 15))
                .put(layout::kComment, textOrNull(r, i, 4));
        } else {
            const bool view = kind == 'v' || kind == 'm';
            std::int64_t count = 0;
            // The list has to be complete before the relation is begun, as both are built in the
            // same catalog.
            const Catalog::ObjectId columns = columnList(text(r, i, 0), nameText, false, count);
            c_.begin(view ? tc::kView : tc::kTable, schemaText_, nameText);
            c_.addText(c_.name(layout::kObjectName), nameText);
            c_.addText(c_.name(layout::kSchemaName), schemaText_);
            c_.put(layout::kColumnCount, count).putObject(layout::kColumnList, columns);
            if (view) {
                c_.put(layout::kDefinition, textOrNull(r, i, 5))
                    .put(layout::kIsUpdatable, flag(r, i, 6))
                    .put(layout::kIsMaterialized, kind == 'm');
            } else {
                const unsigned long oid = std::strtoul(PQgetvalue(r, i, 0), nullptr, 10);
                // Primary key and index texts come from the maps `readIndexes` filled, so it must
                // have run before; otherwise a table would show null for both.
                c_.put(layout::kPrimaryKey, lookup(primaryKeys_, oid))
                    .put(layout::kIsTemporary, flag(r, i, 3))
                    .put(layout::kIndexes, lookup(indexes_, oid))
                    .put(layout::kForeignKeys, textOrNull(r, i, 9));
            }
            c_.put(layout::kComment, textOrNull(r, i, 4));
        }
        out.emplace_back(name, c_.end());
    }

    void readTypes(Objects& out) const {
        const PgResultPtr result = query("types");
        const PGresult* r = result.get();
        for (int i = 0, rows = PQntuples(r); i < rows; ++i) {
            const std::string name = text(r, i, 1);
            const Catalog::Text nameText = c_.text(name);
            const char kind = PQgetvalue(r, i, 2)[0];
            static const std::map<char, std::string> kinds{
                {'c', "composite"}, {'e', "enum"}, {'d', "domain"}, {'r', "range"}, {'m', "multirange"}};
            std::int64_t count = 0;
            // A composite type's attributes are filed under the oid in column 3, that of the
            // relation behind the type, not under the type's own. For other kinds the id 0 is a
            // filler that isn't used.
            const Catalog::ObjectId attributes =
                kind == 'c' ? columnList(text(r, i, 3), nameText, true, count) : 0;
            c_.begin(tc::kType, schemaText_, nameText);
            c_.addText(c_.name(layout::kObjectName), nameText);
            c_.addText(c_.name(layout::kSchemaName), schemaText_);
            // `at` throws std::out_of_range for a letter missing from the map, so a new kind in
            // the query needs an entry here too. Ranges and multiranges get no attributes beyond
            // the common ones.
            c_.put(layout::kTypeKind, kinds.at(kind));
            if (kind == 'c') {
                c_.put(layout::kAttributeCount, count).putObject(layout::kAttributeList, attributes);
            } else if (kind == 'e') {
                c_.put(layout::kLabels, textOrNull(r, i, 5));
            } else if (kind == 'd') {
                c_.put(layout::kBaseType, textOrNull(r, i, 6));
            }
            c_.put(layout::kComment, textOrNull(r, i, 4));
            out.emplace_back(name, c_.end());
        }
    }

    void readRoutines(Objects& out) const {
        // Both results are taken before building starts, because each routine needs its arguments,
        // which arrive in the second one.
        const PgResultPtr routines = query("functions and procedures");
        const PgResultPtr arguments = query("routine arguments");
        const PGresult* a = arguments.get();
        // Maps a routine's oid to its half-open range of argument rows. Rows with oids 7, 7, 9
        // give 7 the range 0 to 2 and 9 the range 2 to 3. This needs the rows of one routine to be
        // adjacent: `emplace` keeps the first range and would ignore a later one.
        std::unordered_map<std::string, std::pair<int, int>> ranges;
        for (int i = 0, rows = PQntuples(a); i < rows;) {
            const std::string oid = text(a, i, 0);
            int end = i;
            while (end < rows && std::string_view(PQgetvalue(a, end, 0)) == oid) ++end;
            ranges.emplace(oid, std::make_pair(i, end));
            i = end;
        }
        static const std::map<char, std::string> modes{
            {'i', "IN"}, {'o', "OUT"}, {'b', "INOUT"}, {'v', "VARIADIC"}, {'t', "TABLE"}};
        static const std::map<char, std::string> volatility{
            {'i', "immutable"}, {'s', "stable"}, {'v', "volatile"}};
        const PGresult* r = routines.get();
        for (int i = 0, rows = PQntuples(r); i < rows; ++i) {
            const std::string name = text(r, i, 1);
            const Catalog::Text nameText = c_.text(name);
            const bool procedure = PQgetvalue(r, i, 2)[0] == 'p';
            std::vector<std::pair<Catalog::Text, Catalog::ObjectId>> argumentObjects;
            // A routine without arguments has no range and ends up with an empty list and a count
            // of 0.
            if (const auto range = ranges.find(text(r, i, 0)); range != ranges.end()) {
                for (int k = range->second.first; k < range->second.second; ++k) {
                    // An unnamed argument is listed under its position, such as "$1", while its
                    // name attribute stays null.
                    const Value argName = textOrNull(a, k, 2);
                    const Catalog::Text label =
                        c_.text(isNull(argName) ? "$" + std::string(PQgetvalue(a, k, 1))
                                                : std::get<std::string>(argName));
                    c_.begin(tc::kArgument, schemaText_, label);
                    // An argument mode missing from `modes` makes `at` throw, and the whole read
                    // fails with it; the same holds for a function's volatility below.
                    c_.put(layout::kName, argName)
                        .put(layout::kPosition, static_cast<std::int64_t>(std::stoll(PQgetvalue(a, k, 1))))
                        .put(layout::kDataType, text(a, k, 3))
                        .put(layout::kMode, modes.at(PQgetvalue(a, k, 4)[0]));
                    argumentObjects.emplace_back(label, c_.end());
                }
            }
            c_.begin(tc::kArgumentList, schemaText_, nameText);
            for (const auto& [label, argument] : argumentObjects) c_.addObject(label, argument);
            const Catalog::ObjectId list = c_.end();
            Catalog::ObjectId result = 0;
            // A procedure gets neither a result object nor a volatility; the id 0 is then left
            // unused.
            if (!procedure) {
                c_.begin(tc::kResult, schemaText_, nameText);
                c_.put(layout::kDataType, text(r, i, 6)).put(layout::kReturnsSet, flag(r, i, 5));
                result = c_.end();
            }
            c_.begin(procedure ? tc::kProcedure : tc::kFunction, schemaText_, nameText);
            c_.addText(c_.name(layout::kObjectName), nameText);
            c_.addText(c_.name(layout::kSchemaName), schemaText_);
            c_.put(layout::kLanguage, text(r, i, 3))
                .put(layout::kArgumentCount, static_cast<std::int64_t>(argumentObjects.size()))
                .putObject(layout::kArgumentList, list);
            if (!procedure)
                c_.putObject(layout::kResult, result)
                    .put(layout::kVolatility, volatility.at(PQgetvalue(r, i, 4)[0]));
            c_.put(layout::kSource, textOrNull(r, i, 7)).put(layout::kComment, textOrNull(r, i, 8));
            // Overloads are added as separate entries under the same name.
            out.emplace_back(name, c_.end());
        }
    }

    // Held by reference: the connection must outlive the reader.
    const PgConnection& connection_;
    const std::string schema_;
    // Set when one object is read, empty for the whole schema.
    const std::optional<std::string> oid_;
    const std::optional<std::int64_t> relations_;
    std::shared_ptr<PgConnection> beside_;  // outlives the pipeline on it
    std::unique_ptr<PgPipeline> pipeline_;
    // Holds the attributes of composite types too, under the oid of the relation behind each type.
    std::unordered_map<unsigned long, std::vector<BuiltColumn>> columns_;  // by relation oid
    // Can be initialized from `c_` here because the base class, which owns it, is constructed
    // before the members.
    const ColumnBuilder columnBuilder_{c_};
    unsigned long lastRelation_ = 0;
    std::vector<BuiltColumn>* lastColumns_ = nullptr;
    std::unordered_map<unsigned long, std::string> primaryKeys_;
    std::unordered_map<unsigned long, std::string> indexes_;
};

ObjectPtr database(const std::shared_ptr<PgConnection>& connection) {
    // Only the names of the schemas are read now. Each is listed as a lazy schema, so that
    // describing a database with many schemas takes one query here.
    const PgResultPtr schemas =
        connection->exec(catalog_sql::kSchemas, {}, "cannot read the list of schemas");
    const PGresult* r = schemas.get();
    const std::string name = connection->databaseName();
    auto list = std::make_shared<MemoryObject>(tc::kSchemaList, std::string(), name);
    const int count = PQntuples(r);
    for (int i = 0; i < count; ++i)
        list->add(text(r, i, 0), lazySchema<SchemaReader>(connection, text(r, i, 0)));
    // libpq keeps this value from sign-in, so it costs no round trip. It returns null for a
    // parameter the server didn't report, which becomes a null attribute.
    const char* version = PQparameterStatus(connection->raw(), "server_version");
    auto object = std::make_shared<MemoryObject>(tc::kDatabase, std::string(), name);
    object->add(layout::kDatabaseName, name)
        .add(layout::kServerVersion, version ? Value(std::string(version)) : Value(Null{}))
        .add(layout::kSchemaCount, static_cast<std::int64_t>(count))
        .add(layout::kSchemaList, std::move(list));
    return object;
}

}  // namespace

std::shared_ptr<MetadataObject> describe(const std::shared_ptr<PgConnection>& connection,
                                         const std::string& name, std::optional<TableInfo>& table) {
    // Cleared before anything can throw, so that a failure doesn't leave the caller with the table
    // of an earlier call.
    table.reset();
    const auto resolved = resolveName(*connection, name);
    if (!resolved)
        throw PgServerFailure("no schema object named \"" + name + "\" in " + connection->databaseName(),
                              "42704", PgErrorKind::Other);
    switch (resolved->kind) {
        case ResolvedName::Kind::Database:
            return database(connection);
        case ResolvedName::Kind::Schema:
            // The relation count found while resolving the name is passed on, as it helps decide
            // whether the read of the schema uses a second session.
            return lazySchema<SchemaReader>(connection, resolved->name, resolved->relations);
        case ResolvedName::Kind::Relation:
            // The chain for the table lookup is built from the resolved schema and name, each
            // quoted, not from the name as the caller wrote it, which may have lacked the schema.
            return SchemaReader(*connection, resolved->schema, resolved->oid)
                .relation(connection->quoteIdentifier(resolved->schema) + "." +
                              connection->quoteIdentifier(resolved->name),
                          table);
        case ResolvedName::Kind::Type:
            return SchemaReader(*connection, resolved->schema, resolved->oid).type();
        case ResolvedName::Kind::Routine:
            return SchemaReader(*connection, resolved->schema, resolved->oid).routine();
    }
    // Reached only when the kind matches none of the cases above, as after adding a kind without a
    // case here.
    throw failures::component("unknown kind of schema object");
}

}  // namespace dbclient::postgres
