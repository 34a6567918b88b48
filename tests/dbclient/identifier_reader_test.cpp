// The one identifier reader and "select * from NAME" recogniser, in each dialect's rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dbclient/identifier_reader.h"

namespace {

using dbclient::Dialect;

// Parts as "text" for a bare part and "[text]" for a quoted one, joined by "|"; "-" for nothing.
std::string shown(const std::optional<std::vector<dbclient::NamePart>>& parts) {
    // Has to come before the dereference below. A present but empty list would give an empty text,
    // so the two outcomes stay apart in a failure.
    if (!parts) return "-";
    std::string out;
    for (const auto& part : *parts) {
        if (!out.empty()) out += "|";
        // The brackets let a case tell a quoted Emp from a bare one, which matters where only bare
        // names are folded.
        out += part.quoted ? "[" + part.text + "]" : part.text;
    }
    return out;
}

TEST(IdentifierReader, SelectAllInEachDialect) {
    struct Case {
        const char* sql;
        const char* sqlite;
        const char* postgres;
        const char* mariadb;
    };
    // PostgreSQL folds bare names to lower case, so "Main . Emp " reads as main|emp there and as
    // Main|Emp elsewhere; quoted parts keep their case. A doubled quote stands for one, and
    // backticks quote only in MariaDB. Anything after the name, even ";" or a comment, makes the
    // statement no match.
    const Case cases[] = {
        {"select * from Emp", "Emp", "emp", "Emp"},
        {"SELECT\t*\nFROM  Main . Emp ", "Main|Emp", "main|emp", "Main|Emp"},
        {"select*from emp", "emp", "emp", "emp"},
        {"select * from \"We\"\"ird\"", "[We\"ird]", "[We\"ird]", "[We\"ird]"},
        {"select * from `a``b`", "-", "-", "[a`b]"},
        {"select * from \"s\".\"a.b; c\"", "[s]|[a.b; c]", "[s]|[a.b; c]", "[s]|[a.b; c]"},
        {"select * from ÄÖ", "ÄÖ", "ÄÖ", "ÄÖ"},
        {"select * from 1emp", "-", "-", "1emp"},
        {"select * from $x", "-", "-", "$x"},
        {"select * from \"\"", "-", "-", "-"},
        {"select * from \"open", "-", "-", "-"},
        {"select * from a.b.c", "-", "-", "-"},
        {"select * from emp;", "-", "-", "-"},
        {"select * from emp; drop table emp", "-", "-", "-"},
        {"select * from emp where 1 = 1", "-", "-", "-"},
        {"select * from emp, dept", "-", "-", "-"},
        {"select * from emp -- note", "-", "-", "-"},
        {"select * fromemp", "-", "-", "-"},
        {"selectx * from emp", "-", "-", "-"},
        {"select id from emp", "-", "-", "-"},
        {"select * from", "-", "-", "-"},
        {"", "-", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(shown(dbclient::tableOfSelectAll(c.sql, dbclient::kSqliteDialect)), c.sqlite);
        EXPECT_EQ(shown(dbclient::tableOfSelectAll(c.sql, dbclient::kPostgresDialect)), c.postgres);
        EXPECT_EQ(shown(dbclient::tableOfSelectAll(c.sql, dbclient::kMariaDbDialect)), c.mariadb);
    }
}

// The limit counts parts. Three parts pass with a limit of 3, while "a.b.c" with a limit of 2
// gives nothing instead of being cut to "a.b".
TEST(IdentifierReader, NameChainsStopAtTheirLimit) {
    EXPECT_EQ(shown(dbclient::readNameChain(" a . `B` . c ", dbclient::kMariaDbDialect, 3)), "a|[B]|c");
    EXPECT_EQ(shown(dbclient::readNameChain("a.b.c", dbclient::kMariaDbDialect, 2)), "-");
    // A dot needs a name on both sides, and text directly after a closing quote spoils the chain.
    EXPECT_EQ(shown(dbclient::readNameChain("a.", dbclient::kPostgresDialect)), "-");
    EXPECT_EQ(shown(dbclient::readNameChain(".a", dbclient::kPostgresDialect)), "-");
    EXPECT_EQ(shown(dbclient::readNameChain("\"x\"y", dbclient::kPostgresDialect)), "-");
}

}  // namespace
