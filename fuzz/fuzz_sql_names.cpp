// The readers of the one statement the program composes and of typed dotted names, on SQLite and
// PostgreSQL.
#include "dbclient/postgres/pg_name_parts.h"
#include "dbclient/postgres/pg_table_query.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_metadata.h"
#include "dbclient/sqlite/sqlite_record_set.h"
#include "fuzz_input.h"

using namespace dbclient;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto selected = sqlite::parseSimpleSelect(text)) {
        // What the program would compose from the name reads back as the same name.
        std::string again = "select * from ";
        if (selected->schema) again += sqlite::quoteSqliteIdentifier(*selected->schema) + ".";
        again += sqlite::quoteSqliteIdentifier(selected->name);
        kvfuzz::require(sqlite::parseSimpleSelect(again) == selected);
    }
    if (const auto parts = sqlite::splitName(text)) {
        kvfuzz::require(!parts->empty());
    }
    if (const auto parts = postgres::splitName(text)) {
        kvfuzz::require(!parts->empty());
        for (const auto& part : *parts) (void)postgres::spellings(part);
    }
    (void)postgres::tableOfSelectAll(text);
    return 0;
}
