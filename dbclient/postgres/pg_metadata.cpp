#include "dbclient/postgres/pg_metadata.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <unordered_map>

#include "dbclient/memory_metadata.h"
#include "dbclient/postgres/pg_catalog_sql.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_resolve.h"

namespace dbclient::postgres {

namespace {

using ObjectPtr = std::shared_ptr<MemoryObject>;
namespace tc = type_code;

Value textOrNull(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return Null{};
    return text(r, row, col);
}
Value intOrNull(const PGresult* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return Null{};
    return static_cast<std::int64_t>(std::stoll(PQgetvalue(r, row, col)));
}
bool flag(const PGresult* r, int row, int col) {
    return !PQgetisnull(r, row, col) && PQgetvalue(r, row, col)[0] == 't';
}

// Type oids whose modifier means a length or a precision.
constexpr std::int64_t kBpchar = 1042, kVarchar = 1043, kNumeric = 1700, kBit = 1560, kVarbit = 1562;

struct ColumnRow {
    ObjectPtr column;
    std::string name;
};

ObjectPtr makeColumn(const PGresult* r, int row, const std::string& schema, bool typeAttribute) {
    const std::string name = text(r, row, 1);
    auto column =
        std::make_shared<MemoryObject>(typeAttribute ? tc::kTypeAttribute : tc::kColumn, schema, name);
    const std::int64_t typeOid = std::stoll(PQgetvalue(r, row, 4));
    const int typmod = std::atoi(PQgetvalue(r, row, 5));
    const int typlen = std::atoi(PQgetvalue(r, row, 6));
    Value size = Null{}, precision = Null{}, scale = Null{};
    if ((typeOid == kBpchar || typeOid == kVarchar) && typmod >= 4) {
        size = static_cast<std::int64_t>(typmod - 4);
    } else if ((typeOid == kBit || typeOid == kVarbit) && typmod >= 0) {
        size = static_cast<std::int64_t>(typmod);
    } else if (typeOid == kNumeric && typmod >= 4) {
        precision = static_cast<std::int64_t>(((typmod - 4) >> 16) & 0xffff);
        // The scale is an 11-bit signed number (negative scales round to tens, hundreds ...).
        scale = static_cast<std::int64_t>((((typmod - 4) & 0x7ff) ^ 1024) - 1024);
    } else if (typlen > 0) {
        size = static_cast<std::int64_t>(typlen);
    }
    column->reserve(11);
    column->add("Name", name)
        .add("Position", static_cast<std::int64_t>(std::stoll(PQgetvalue(r, row, 2))))
        .add("DataType", text(r, row, 3))
        .add("DataSize", size)
        .add("Precision", precision)
        .add("Scale", scale)
        .add("IsNullable", flag(r, row, 7));
    if (!typeAttribute)
        column->add("DefaultValue", textOrNull(r, row, 8)).add("IsPrimaryKey", flag(r, row, 9));
    column->add("Collation", textOrNull(r, row, 10)).add("Comment", textOrNull(r, row, 11));
    return column;
}

// Every fact of one schema (or one object of it), read in a few bulk queries.
class SchemaReader {
  public:
    SchemaReader(const PgConnection& connection, std::string schema, std::optional<std::string> oid)
        : connection_(connection), schema_(std::move(schema)), oid_(std::move(oid)) {}

    // name -> object, sorted by name.
    std::vector<std::pair<std::string, ObjectPtr>> all() {
        start({catalog_sql::kIndexes, catalog_sql::kRelations, catalog_sql::kTypes, catalog_sql::kRoutines,
               catalog_sql::kArguments});
        readColumns();
        readIndexes();
        std::vector<std::pair<std::string, ObjectPtr>> objects;
        readRelations(objects);
        readTypes(objects);
        readRoutines(objects);
        std::stable_sort(objects.begin(), objects.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return objects;
    }
    ObjectPtr relation() {
        start({catalog_sql::kIndexes, catalog_sql::kRelations});
        readColumns();
        readIndexes();
        std::vector<std::pair<std::string, ObjectPtr>> objects;
        readRelations(objects);
        return single(objects);
    }
    ObjectPtr type() {
        start({catalog_sql::kTypes});
        readColumns();
        std::vector<std::pair<std::string, ObjectPtr>> objects;
        readTypes(objects);
        return single(objects);
    }
    ObjectPtr routine() {
        start({catalog_sql::kRoutines, catalog_sql::kArguments});
        std::vector<std::pair<std::string, ObjectPtr>> objects;
        readRoutines(objects);
        return single(objects);
    }

  private:
    // The small catalog reads go to the server at once, in one round trip; the large one, the
    // columns, follows on its own and is built row by row as it arrives.
    void start(std::initializer_list<const char*> queries) {
        std::vector<PgPipeline::Query> list;
        for (const char* sql : queries) list.push_back({sql, {{schema_}, {oid_}}, "cannot read the catalog"});
        PgPipeline pipeline(connection_, std::move(list));
        for (std::size_t i = 0; i < queries.size(); ++i) results_.push_back(pipeline.next());
    }

    PgResultPtr query(const char* what) const {
        if (results_.empty()) throw failures::component(std::string("no catalog read of ") + what);
        PgResultPtr result = std::move(results_.front());
        results_.pop_front();
        return result;
    }

    ObjectPtr single(const std::vector<std::pair<std::string, ObjectPtr>>& objects) const {
        if (objects.empty())
            throw PgServerFailure("the schema object was dropped while it was being read", "42704",
                                  PgErrorKind::Other);
        return objects.front().second;
    }

    // Per relation: its primary key's columns and the description of its indexes.
    void readIndexes() {
        const PgResultPtr result = query("indexes");
        const PGresult* r = result.get();
        std::unordered_map<unsigned long, std::vector<std::pair<std::string, std::string>>> described;
        for (int i = 0, rows = PQntuples(r); i < rows; ++i) {
            const unsigned long relation = std::strtoul(PQgetvalue(r, i, 0), nullptr, 10);
            const auto names = columnNames(relation);
            const int keyColumns = std::atoi(PQgetvalue(r, i, 6));
            std::string columns;
            const char* numbers = PQgetvalue(r, i, 5);
            for (int k = 0; k < keyColumns && *numbers; ++k) {
                char* end = nullptr;
                const long attnum = std::strtol(numbers, &end, 10);
                numbers = end;
                const auto name = names.find(static_cast<int>(attnum));
                columns += (k ? ", " : "") + (name != names.end() ? name->second : std::string("expression"));
            }
            const std::string index = text(r, i, 1);
            const bool primary = flag(r, i, 2);
            if (primary) primaryKeys_[relation] = columns;
            std::string description = index;
            if (primary)
                description += " PRIMARY KEY";
            else if (flag(r, i, 3))
                description += " UNIQUE";
            if (std::string_view(PQgetvalue(r, i, 4)) != "btree") description += " USING " + text(r, i, 4);
            description += " (" + columns + ")";
            if (flag(r, i, 7)) description += " partial";
            described[relation].emplace_back(index, std::move(description));
        }
        for (auto& [relation, list] : described) {
            std::sort(list.begin(), list.end());
            std::string joined;
            for (const auto& [name, description] : list) joined += (joined.empty() ? "" : "; ") + description;
            indexes_[relation] = std::move(joined);
        }
    }

    std::unordered_map<int, std::string> columnNames(unsigned long relation) const {
        std::unordered_map<int, std::string> names;
        if (const auto found = columns_.find(relation); found != columns_.end())
            for (const BuiltColumn& c : found->second) names.emplace(c.position, c.name);
        return names;
    }

    static Value lookup(const std::unordered_map<unsigned long, std::string>& map, unsigned long relation) {
        const auto found = map.find(relation);
        return found == map.end() ? Value(Null{}) : Value(found->second);
    }

    // Columns arrive row by row and are built while the server still produces the rest.
    void readColumns() {
        connection_.stream(catalog_sql::kColumns, {{schema_}, {oid_}}, "cannot read the catalog of columns",
                           [this](const PGresult* r) {
                               const bool typeAttribute = PQgetvalue(r, 0, 12)[0] == 'c';
                               columns_[std::strtoul(PQgetvalue(r, 0, 0), nullptr, 10)].push_back(
                                   {std::atoi(PQgetvalue(r, 0, 2)), text(r, 0, 1),
                                    makeColumn(r, 0, schema_, typeAttribute)});
                           });
        for (auto& [relation, list] : columns_)
            std::sort(list.begin(), list.end(),
                      [](const BuiltColumn& a, const BuiltColumn& b) { return a.position < b.position; });
    }

    ObjectPtr columnList(const std::string& relationOid, const std::string& relation, bool typeAttributes,
                         std::int64_t& count) const {
        auto list = std::make_shared<MemoryObject>(typeAttributes ? tc::kAttributeList : tc::kColumnList,
                                                   schema_, relation);
        count = 0;
        const auto found = columns_.find(std::strtoul(relationOid.c_str(), nullptr, 10));
        if (found == columns_.end()) return list;
        list->reserve(found->second.size());
        for (const BuiltColumn& c : found->second) {
            list->add(c.name, c.column);
            ++count;
        }
        return list;
    }

    void readRelations(std::vector<std::pair<std::string, ObjectPtr>>& out) const {
        const PgResultPtr result = query("tables and views");
        const PGresult* r = result.get();
        for (int i = 0, rows = PQntuples(r); i < rows; ++i) {
            const std::string name = text(r, i, 1);
            const char kind = PQgetvalue(r, i, 2)[0];
            ObjectPtr object;
            if (kind == 'S') {
                object = std::make_shared<MemoryObject>(tc::kSequence, schema_, name);
                object->add("ObjectName", name)
                    .add("SchemaName", schema_)
                    .add("DataType", textOrNull(r, i, 16))
                    .add("StartValue", intOrNull(r, i, 10))
                    .add("Increment", intOrNull(r, i, 11))
                    .add("MinValue", intOrNull(r, i, 12))
                    .add("MaxValue", intOrNull(r, i, 13))
                    .add("Cycles", flag(r, i, 14))
                    .add("LastValue", intOrNull(r, i, 15))
                    .add("Comment", textOrNull(r, i, 4));
            } else {
                const bool view = kind == 'v' || kind == 'm';
                object = std::make_shared<MemoryObject>(view ? tc::kView : tc::kTable, schema_, name);
                std::int64_t count = 0;
                ObjectPtr columns = columnList(text(r, i, 0), name, false, count);
                object->add("ObjectName", name)
                    .add("SchemaName", schema_)
                    .add("ColumnCount", count)
                    .add("ColumnList", std::move(columns));
                if (view) {
                    object->add("Definition", textOrNull(r, i, 5))
                        .add("IsUpdatable", flag(r, i, 6))
                        .add("IsMaterialized", kind == 'm');
                } else {
                    const unsigned long oid = std::strtoul(PQgetvalue(r, i, 0), nullptr, 10);
                    object->add("PrimaryKey", lookup(primaryKeys_, oid))
                        .add("IsTemporary", flag(r, i, 3))
                        .add("Indexes", lookup(indexes_, oid))
                        .add("ForeignKeys", textOrNull(r, i, 9));
                }
                object->add("Comment", textOrNull(r, i, 4));
            }
            out.emplace_back(name, std::move(object));
        }
    }

    void readTypes(std::vector<std::pair<std::string, ObjectPtr>>& out) const {
        const PgResultPtr result = query("types");
        const PGresult* r = result.get();
        for (int i = 0, rows = PQntuples(r); i < rows; ++i) {
            const std::string name = text(r, i, 1);
            const char kind = PQgetvalue(r, i, 2)[0];
            auto object = std::make_shared<MemoryObject>(tc::kType, schema_, name);
            static const std::map<char, std::string> kinds{
                {'c', "composite"}, {'e', "enum"}, {'d', "domain"}, {'r', "range"}, {'m', "multirange"}};
            object->add("ObjectName", name).add("SchemaName", schema_).add("TypeKind", kinds.at(kind));
            if (kind == 'c') {
                std::int64_t count = 0;
                ObjectPtr attributes = columnList(text(r, i, 3), name, true, count);
                object->add("AttributeCount", count).add("AttributeList", std::move(attributes));
            } else if (kind == 'e') {
                object->add("Labels", textOrNull(r, i, 5));
            } else if (kind == 'd') {
                object->add("BaseType", textOrNull(r, i, 6));
            }
            object->add("Comment", textOrNull(r, i, 4));
            out.emplace_back(name, std::move(object));
        }
    }

    void readRoutines(std::vector<std::pair<std::string, ObjectPtr>>& out) const {
        const PgResultPtr routines = query("functions and procedures");
        const PgResultPtr arguments = query("routine arguments");
        const PGresult* a = arguments.get();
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
            const bool procedure = PQgetvalue(r, i, 2)[0] == 'p';
            auto object =
                std::make_shared<MemoryObject>(procedure ? tc::kProcedure : tc::kFunction, schema_, name);
            auto list = std::make_shared<MemoryObject>(tc::kArgumentList, schema_, name);
            std::int64_t count = 0;
            if (const auto range = ranges.find(text(r, i, 0)); range != ranges.end()) {
                for (int k = range->second.first; k < range->second.second; ++k) {
                    const Value argName = textOrNull(a, k, 2);
                    const std::string label = isNull(argName) ? "$" + std::string(PQgetvalue(a, k, 1))
                                                              : std::get<std::string>(argName);
                    auto argument = std::make_shared<MemoryObject>(tc::kArgument, schema_, label);
                    argument->add("Name", argName)
                        .add("Position", static_cast<std::int64_t>(std::stoll(PQgetvalue(a, k, 1))))
                        .add("DataType", text(a, k, 3))
                        .add("Mode", modes.at(PQgetvalue(a, k, 4)[0]));
                    list->add(label, std::move(argument));
                    ++count;
                }
            }
            object->add("ObjectName", name)
                .add("SchemaName", schema_)
                .add("Language", text(r, i, 3))
                .add("ArgumentCount", count)
                .add("ArgumentList", std::move(list));
            if (!procedure) {
                auto resultObject = std::make_shared<MemoryObject>(tc::kResult, schema_, name);
                resultObject->add("DataType", text(r, i, 6)).add("ReturnsSet", flag(r, i, 5));
                object->add("Result", std::move(resultObject))
                    .add("Volatility", volatility.at(PQgetvalue(r, i, 4)[0]));
            }
            object->add("Source", textOrNull(r, i, 7)).add("Comment", textOrNull(r, i, 8));
            out.emplace_back(name, std::move(object));
        }
    }

    const PgConnection& connection_;
    const std::string schema_;
    const std::optional<std::string> oid_;
    mutable std::deque<PgResultPtr> results_;
    struct BuiltColumn {
        int position;
        std::string name;
        ObjectPtr column;
    };
    std::unordered_map<unsigned long, std::vector<BuiltColumn>> columns_;  // by relation oid
    std::unordered_map<unsigned long, std::string> primaryKeys_;
    std::unordered_map<unsigned long, std::string> indexes_;
};

// A schema whose catalog is read when its attributes are first asked for. The connection is
// shared, so a tree walked later still reads through the session that made it.
ObjectPtr lazySchema(const std::shared_ptr<PgConnection>& connection, const std::string& schema) {
    auto object = std::make_shared<MemoryObject>(tc::kSchema, schema, schema);
    object->setLoader([weak = std::weak_ptr<PgConnection>(connection), schema](MemoryObject& self) {
        const auto connection = weak.lock();
        if (!connection) throw failures::component("the connection to the database is closed");
        auto objects = SchemaReader(*connection, schema, std::nullopt).all();
        auto list = std::make_shared<MemoryObject>(tc::kObjectList, schema, schema);
        list->reserve(objects.size());
        for (auto& [name, object] : objects) list->add(name, std::move(object));
        self.add("SchemaName", schema)
            .add("ObjectCount", static_cast<std::int64_t>(objects.size()))
            .add("ObjectList", std::move(list));
    });
    return object;
}

ObjectPtr database(const std::shared_ptr<PgConnection>& connection) {
    const PgResultPtr schemas =
        connection->exec(catalog_sql::kSchemas, {}, "cannot read the list of schemas");
    const PGresult* r = schemas.get();
    const std::string name = connection->databaseName();
    auto list = std::make_shared<MemoryObject>(tc::kSchemaList, std::string(), name);
    const int count = PQntuples(r);
    for (int i = 0; i < count; ++i) list->add(text(r, i, 0), lazySchema(connection, text(r, i, 0)));
    const char* version = PQparameterStatus(connection->raw(), "server_version");
    auto object = std::make_shared<MemoryObject>(tc::kDatabase, std::string(), name);
    object->add("DatabaseName", name)
        .add("ServerVersion", version ? Value(std::string(version)) : Value(Null{}))
        .add("SchemaCount", static_cast<std::int64_t>(count))
        .add("SchemaList", std::move(list));
    return object;
}

}  // namespace

std::shared_ptr<MetadataObject> describe(const std::shared_ptr<PgConnection>& connection,
                                         const std::string& name) {
    const auto resolved = resolveName(*connection, name);
    if (!resolved)
        throw PgServerFailure("no schema object named \"" + name + "\" in " + connection->databaseName(),
                              "42704", PgErrorKind::Other);
    switch (resolved->kind) {
        case ResolvedName::Kind::Database:
            return database(connection);
        case ResolvedName::Kind::Schema:
            return lazySchema(connection, resolved->name);
        case ResolvedName::Kind::Relation:
            return SchemaReader(*connection, resolved->schema, resolved->oid).relation();
        case ResolvedName::Kind::Type:
            return SchemaReader(*connection, resolved->schema, resolved->oid).type();
        case ResolvedName::Kind::Routine:
            return SchemaReader(*connection, resolved->schema, resolved->oid).routine();
    }
    throw failures::component("unknown kind of schema object");
}

}  // namespace dbclient::postgres
