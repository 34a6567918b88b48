// Which backend a database name asks for, and how a connect string splits into user and password.
#include <gtest/gtest.h>

#include "dbclient/database_name.h"

namespace {

using dbclient::DatabaseKind;

// Checks name classification and connect-string splitting from plain text alone, without opening a
// connection. Each row pairs a name with the kind it must map to, and the parameterised suite
// makes each row a test of its own. The connect strings run in one loop of non-fatal checks, so a
// wrong split does not stop the later ones.
struct NameCase {
    const char* name;
    DatabaseKind kind;
};

class DatabaseNameKinds : public testing::TestWithParam<NameCase> {};

// The name goes into the message because the default names of parameterised tests carry only the
// row's index.
TEST_P(DatabaseNameKinds, ClassifiesName) {
    EXPECT_EQ(dbclient::classifyDatabaseName(GetParam().name), GetParam().kind) << GetParam().name;
}

// The near misses fix the edges: "/var/data/a=b.sqlite" stays a path despite its "=", blanks
// around the key still give keywords, and "kolva.dbx" is a bare name because ".db" must be the
// whole suffix.
INSTANTIATE_TEST_SUITE_P(Forms, DatabaseNameKinds,
                         testing::Values(NameCase{"postgresql://kolva@127.0.0.1:5433/kolva",
                                                  DatabaseKind::PostgresUri},
                                         NameCase{"postgres://db1/sales", DatabaseKind::PostgresUri},
                                         NameCase{"host=db1 dbname=sales", DatabaseKind::PostgresKeywords},
                                         NameCase{"service=sales", DatabaseKind::PostgresKeywords},
                                         NameCase{"  dbname = sales", DatabaseKind::PostgresKeywords},
                                         NameCase{"file:/tmp/x.db?mode=ro", DatabaseKind::SqliteUri},
                                         // "file:" wins over the "=" of its query.
                                         NameCase{"file:x.db?cache=shared", DatabaseKind::SqliteUri},
                                         NameCase{"/var/data/a=b.sqlite", DatabaseKind::SqlitePath},
                                         NameCase{"./kolva", DatabaseKind::SqlitePath},
                                         NameCase{"kolva.db", DatabaseKind::SqlitePath},
                                         NameCase{"kolva.sqlite", DatabaseKind::SqlitePath},
                                         NameCase{"kolva.sqlite3", DatabaseKind::SqlitePath},
                                         NameCase{"kolva.db3", DatabaseKind::SqlitePath},
                                         NameCase{"kolva", DatabaseKind::SqliteBareName},
                                         NameCase{"kolva.dbx", DatabaseKind::SqliteBareName},
                                         NameCase{"Sales 2024", DatabaseKind::SqliteBareName}));

// Without a slash the whole text is the user, so "kolva" and "kolva/" give the same result: both
// leave the password empty.
TEST(ConnectString, SplitsAtTheFirstSlash) {
    struct Case {
        const char* text;
        const char* user;
        const char* password;
    };
    for (const Case& c : {Case{"kolva/secret", "kolva", "secret"}, Case{"kolva/a/b", "kolva", "a/b"},
                          Case{"kolva", "kolva", ""}, Case{"/secret", "", "secret"}, Case{"", "", ""},
                          Case{"kolva/", "kolva", ""}}) {
        const auto credentials = dbclient::splitConnectString(c.text);
        EXPECT_EQ(credentials.user, c.user) << c.text;
        EXPECT_EQ(credentials.password, c.password) << c.text;
    }
}

}  // namespace
