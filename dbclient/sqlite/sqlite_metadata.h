// GetMetadata for SQLite: resolving a name to a schema, table, view or the database itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/metadata.h"

namespace dbclient::sqlite {

class SqliteDatabase;

// In this order: a schema (main, temp, attached; main also answers to the file's base name); a
// table or view of temp, main and the attached schemas; "schema.object"; the database by the name
// it was opened with. An exact match wins over one without regard to case; a name in double quotes
// matches exactly only. Throws Failure 440 "no schema object named …" when nothing matches.
std::shared_ptr<MetadataObject> describe(const std::shared_ptr<SqliteDatabase>& database,
                                         const std::string& name);

// One part of a dotted name, as written: a bare word or a double-quoted identifier.
struct NamePart {
    std::string text;  // quotes removed
    bool quoted = false;
    bool operator==(const NamePart&) const = default;
};
// Splits "a.b" and "\"a.b\".c" at the dots outside quotes; nothing when a quote is unbalanced
// or a part is empty.
std::optional<std::vector<NamePart>> splitName(const std::string& name);

}  // namespace dbclient::sqlite
