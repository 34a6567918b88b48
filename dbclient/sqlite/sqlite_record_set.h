// Record sets over SQLite: a table or view named by "select * from <name>" is paged by its rowid
// (or its primary key when it has no rowid) and can be written back; any other query is read-only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dbclient/paged_record_set.h"
#include "dbclient/row_view.h"

namespace dbclient::sqlite {

class SqliteDatabase;

// The one table name of "select * from <name>": schema and name as written, quotes removed.
struct SelectedName {
    std::optional<std::string> schema;
    std::string name;
    bool operator==(const SelectedName&) const = default;
};

// Recognises exactly "select * from " (keywords in any case, any blanks between them) followed by
// one identifier, optionally schema-qualified, each either bare or in double quotes with doubled
// quotes inside; blanks may follow. Anything else gives nothing.
std::optional<SelectedName> parseSimpleSelect(const std::string& sql);

// Reads go through the database's one connection, so they see its open transaction. `limits`
// sizes the row cache.
std::shared_ptr<PagedRecordSet> openRecordSet(std::shared_ptr<SqliteDatabase> database,
                                              const std::string& sql, PagingLimits limits = {},
                                              const RowView& view = {});

}  // namespace dbclient::sqlite
