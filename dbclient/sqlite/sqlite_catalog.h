// Reading one schema's tables and views from one read of its CREATE texts, into metadata objects.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/catalog.h"

namespace dbclient::sqlite {

class SqliteDatabase;

// Where a table's columns, keys and indexes are read from: its CREATE texts, asking SQLite only
// about what they leave open, or SQLite's pragmas for every table (to check the one by the other).
enum class CatalogRoute { text, pragmas };

// Tables and views of `schema` (main, temp or an attached name) written into `catalog`, ordered by
// name. With `only`, just the object of exactly that name (none when there is no such object).
// Internal sqlite_ tables are left out; AUTOINCREMENT counters appear inside their tables as
// Sequence objects.
std::vector<Catalog::ObjectId> readSchemaObjects(const SqliteDatabase& database, Catalog& catalog,
                                                 const std::string& schema,
                                                 const std::optional<std::string>& only = {},
                                                 CatalogRoute route = CatalogRoute::text);

// The schema's tables and views as its Object List, the same objects readSchemaObjects gives, read
// and built in `parts` parts at once (0: as many as the machine and the schema's size make worth it).
struct SchemaObjectList {
    std::size_t count = 0;
    std::shared_ptr<MetadataObject> list;
};
SchemaObjectList readSchemaObjectList(const SqliteDatabase& database, const std::string& schema,
                                      std::size_t parts = 0);

// Size, precision and scale written in a declared type: "VARCHAR(14)" has a size, "DECIMAL(7,2)"
// a precision and scale. Each is absent when the type does not say.
struct DeclaredTypeSize {
    std::optional<std::int64_t> size, precision, scale;
};
DeclaredTypeSize parseDeclaredType(const std::string& declaredType);

}  // namespace dbclient::sqlite
