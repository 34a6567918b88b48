// Describes a schema with GetMetadata and reads every attribute to the tree's depth, as the schema
// tree does; beside it the lower bound: the same catalog facts read by one query in a tight loop
// over the C API. Prints "bench NAME METRIC VALUE UNIT" lines.
//
//   kv_bench_metadata --sqlite FILE [--schema main] [--name metadata.sqlite.wide] [--runs 3]
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "failure/failure.h"

namespace {

using bench::Clock;
using bench::secondsSince;

// Resident memory now, in bytes.
double currentRssBytes() {
    return bench::statusMb("VmRSS:") * 1024 * 1024;
}

struct Walked {
    long attributes = 0;
    std::size_t bytes = 0;  // keeps the reads from being optimised away
};

// What AddMetadataNodes reads, in its order, without the tree.
void walk(const dbclient::MetadataObject& object, int depth, Walked& walked) {
    if (depth == 0) return;
    const int count = object.AttributeCount();
    for (int i = 0; i < count; ++i) {
        const auto attribute = object.Attribute(i);
        ++walked.attributes;
        const bool nested = attribute->IsMetadataObject();
        const auto value = attribute->Value();
        walked.bytes += attribute->Name().size();
        if (nested) {
            const auto& child = std::get<std::shared_ptr<dbclient::MetadataObject>>(value);
            walked.bytes += static_cast<std::size_t>(child->TypeCode());
            walk(*child, depth - 1, walked);
        } else if (const auto* text = std::get_if<std::string>(&std::get<dbclient::Value>(value))) {
            walked.bytes += text->size();
        }
    }
}

// One query for the facts the walk shows: every column of every table and view, every index
// column and every foreign key column, each field read as text. `withKeys` false reads the
// columns alone, the least any description of the schema must cost.
std::size_t lowerBound(const std::string& path, const std::string& schema, bool withKeys, long& rows) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error(path);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    const std::string master = "\"" + schema + "\".sqlite_schema";
    std::string sql =
        "SELECT m.type, m.name, m.sql, c.cid, c.name, c.type, c.\"notnull\", c.dflt_value, c.pk FROM " +
        master + " AS m JOIN pragma_table_xinfo(m.name, ?1) AS c WHERE m.type IN ('table', 'view')";
    if (withKeys)
        sql +=
            " UNION ALL SELECT 'index', m.name, il.name, il.\"unique\", il.origin, il.partial, ii.seqno, "
            "ii.name, "
            "NULL FROM " +
            master +
            " AS m JOIN pragma_index_list(m.name, ?1) AS il"
            " LEFT JOIN pragma_index_info(il.name, ?1) AS ii WHERE m.type = 'table'"
            " UNION ALL SELECT 'fk', m.name, fk.id, fk.\"table\", fk.\"from\", fk.\"to\", fk.on_update,"
            " fk.on_delete, fk.seq FROM " +
            master +
            " AS m JOIN pragma_foreign_key_list(m.name, ?1) AS fk"
            " WHERE m.type = 'table'";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(stmt, &sqlite3_finalize);
    sqlite3_bind_text(stmt, 1, schema.c_str(), -1, SQLITE_STATIC);
    std::size_t bytes = 0;
    rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < 9; ++c) {
            sqlite3_column_text(stmt, c);
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options{
        {"--schema", "main"}, {"--name", "metadata.sqlite.wide"}, {"--runs", "3"}};
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    if (!options.count("--sqlite")) {
        std::fprintf(stderr, "usage: %s --sqlite FILE [--schema main] [--name NAME] [--runs N]\n", argv[0]);
        return 2;
    }
    const std::string path = options["--sqlite"], schema = options["--schema"], name = options["--name"];
    const int runs = std::max(1, std::atoi(options["--runs"].c_str()));

    try {
        // Alternating the two, so a busy machine slows both alike; the best run of each counts.
        double bestLower = 1e9, bestColumns = 1e9, bestWalk = 1e9;
        long rows = 0, columns = 0;
        Walked walked;
        double rssGrowth = 0;
        for (int r = 0; r < runs; ++r) {
            const auto columnsStart = Clock::now();
            lowerBound(path, schema, false, columns);
            bestColumns = std::min(bestColumns, secondsSince(columnsStart));
            const auto lowerStart = Clock::now();
            lowerBound(path, schema, true, rows);
            bestLower = std::min(bestLower, secondsSince(lowerStart));

            const double before = currentRssBytes();
            const auto start = Clock::now();
            const auto db = dbclient::sqlite::open(path, dbclient::DatabaseKind::SqlitePath);
            const auto described = db->GetMetadata(schema);
            Walked thisRun;
            walk(*described, 10, thisRun);
            bestWalk = std::min(bestWalk, secondsSince(start));
            if (r == 0) {
                rssGrowth = currentRssBytes() - before;
                walked = thisRun;
            }
        }

        const bench::Reporter report(name);
        report("walk_s", bestWalk, "s");
        report("lower_bound_s", bestLower, "s");
        report("walk_over_lower_bound", bestWalk / bestLower, "x", 2);
        report("columns_only_s", bestColumns, "s");
        report("attributes", static_cast<double>(walked.attributes), "count", 0);
        report("catalog_columns", static_cast<double>(columns), "count", 0);
        report("catalog_rows", static_cast<double>(rows), "count", 0);
        report("bytes_per_attribute", rssGrowth / static_cast<double>(walked.attributes), "B", 0);
        report("peak_rss_mb", bench::peakRssMb(), "MB", 0);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "kv_bench_metadata: %s\n", failure.what());
        return 1;
    }
    return 0;
}
