// A short run of the seeded differential check kept in fuzz/: random CREATE TABLE and CREATE INDEX
// texts, every fact the CREATE-text reader and the catalog tell compared with SQLite's pragmas.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "dbclient/sqlite/sqlite_table_definition.h"
#include "fuzz/sqlite_schema_dice.h"

namespace {

TEST(SqliteSchemaDice, TheReaderAgreesWithSqliteOnRandomSchemas) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937_64 random(20270101);
    const kvfuzz::Pick pick = [&](std::uint32_t bound) {
        return static_cast<std::uint32_t>(std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random));
    };
    int withDifferences = 0, readTables = 0;
    for (int round = 0; round < 400; ++round) {
        const auto statements = kvfuzz::randomSchema(pick);
        for (const std::string& sql : statements)
            if (dbclient::sqlite::parseTableDefinition(sql)) ++readTables;
        const std::string path = dir.filePath(QString("schema%1.db").arg(round)).toStdString();
        const auto differences = kvfuzz::differencesFromSqlite(statements, path);
        if (differences.empty()) continue;
        if (++withDifferences <= 3)
            for (const std::string& line : differences) ADD_FAILURE() << "schema " << round << ": " << line;
    }
    EXPECT_EQ(withDifferences, 0);
    // The texts must be ones the reader reads, or only the pragmas would be compared with themselves.
    EXPECT_GT(readTables, 300);
}

}  // namespace
