// Telling a query that orders its own rows from one whose ORDER BY is somewhere else.
#include <gtest/gtest.h>

#include "dbclient/postgres/pg_query_order.h"

namespace {

// Only an ORDER BY outside parentheses, quotes and comments counts; after a union it orders the
// whole result. The parameter $1 must not be taken for the start of a dollar-quoted string, which
// would hide the ORDER BY behind it, and x$order is a single name.
TEST(PgQueryOrder, OnlyAnOrderByOfTheQueryItselfCounts) {
    const struct {
        const char* sql;
        bool orders;
    } cases[] = {
        {"select * from t order by name desc", true},
        {"SELECT n FROM t\nORDER\n  BY 1 LIMIT 5", true},
        {"select a from t union select b from u order by 1", true},
        {"select * from (select * from t order by n) s", false},
        {"select count(*) over (order by n) from t", false},
        {"select 'order by' from t", false},
        {"select \"order by\" from t", false},
        {"select $$ order by $$ from t", false},
        {"select $q$ ) order by ( $q$ from t", false},
        {"select E'it\\'s order by' from t", false},
        {"select 'it''s' as order_by from t", false},
        {"select * from t -- order by n", false},
        {"select * from t /* order /* nested */ by n */", false},
        {"select * from t where a = $1 order by a", true},
        {"select x$order from t", false},
        {"select * from t", false},
        {"", false},
    };
    // The query is printed with a mismatch, since the cases have no labels, and the remaining ones
    // still run.
    for (const auto& c : cases) EXPECT_EQ(dbclient::postgres::ordersItsRows(c.sql), c.orders) << c.sql;
}

}  // namespace
