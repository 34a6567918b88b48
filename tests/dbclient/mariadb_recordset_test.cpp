// Record sets on the fixture server: paging, identities, writes guarded by the values read, and
// the user's transaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbclient/paged_record_set.h"
#include "failure/failure.h"
#include "tests/dbclient/record_set_checks.h"
#include "tests/dbclient/server_test_support.h"

using dbclient::Blob;
using dbclient::Null;
using dbclient::RecordSet;
using dbclient::Value;
using namespace servertest;

namespace {

using dbtest::cell;
using dbtest::expectFailure;

class MariaDbRecordSets : public testing::Test {
  protected:
    void SetUp() override {
        std::string rows;
        for (int i = 1; i <= 2500; ++i)
            rows += (i > 1 ? "," : "") + ("(" + std::to_string(i) + ", 'row " + std::to_string(i) + "')");
        other.exec(
            "CREATE TABLE kv_rs.big (id INT PRIMARY KEY, label TEXT);"
            "INSERT INTO kv_rs.big VALUES " +
            rows +
            ";"
            "CREATE TABLE kv_rs.pair (a INT, b VARCHAR(5), v INT CHECK (v >= 0), PRIMARY KEY (a, b));"
            "INSERT INTO kv_rs.pair VALUES (1, 'x', 10), (1, 'y', 11), (2, 'x', 20);"
            "CREATE TABLE kv_rs.coded (code VARCHAR(5) NOT NULL, alt INT NULL, n INT, UNIQUE KEY (alt), "
            "UNIQUE KEY (code));"
            "INSERT INTO kv_rs.coded VALUES ('a', NULL, 1), ('b', NULL, 2), ('c', 3, 3);"
            "CREATE TABLE kv_rs.loose (name TEXT, n INT, UNIQUE KEY (n));"
            "INSERT INTO kv_rs.loose VALUES ('one', 1), ('same', 2), ('same', NULL), ('four', 4);"
            "CREATE TABLE kv_rs.kinds (id INT PRIMARY KEY, i8 BIGINT, u8 BIGINT UNSIGNED, f DOUBLE, ok "
            "BOOLEAN,"
            " raw VARBINARY(16), price DECIMAL(9,2), day DATE, at DATETIME(3), t TEXT, bits BIT(10),"
            " n INT CHECK (n <> 13));"
            "INSERT INTO kv_rs.kinds VALUES (1, 9007199254740993, 18446744073709551615, 0.25, TRUE, "
            "X'00ff41',"
            " 12.50, '2024-02-29', '2024-02-29 23:59:58.125', REPEAT('long text ', 100), b'1000000001', 1),"
            " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL);"
            "CREATE VIEW kv_rs.big_view AS SELECT id, label FROM kv_rs.big WHERE id <= 10;"
            "CREATE TABLE kv_rs.`Quote``d; name` (id INT PRIMARY KEY, v TEXT);"
            "INSERT INTO kv_rs.`Quote``d; name` VALUES (1, 'q')");
    }

    servertest::Scratch scratch{Server::MariaDB, "kv_rs"};
    const servertest::OtherUser& other = scratch.other();
    std::shared_ptr<dbclient::DbDatabase> db = openKolva(Server::MariaDB);

    std::shared_ptr<RecordSet> open(const std::string& name) {
        return db->OpenRecordSet("select * from " + name, 0);
    }
};

}  // namespace

// Paging, the last row, the cache bound and the field types are in the backend suite.
TEST_F(MariaDbRecordSets, AQuotedNameIsOneIdentifier) {
    // A quoted name with a quote and a semicolon in it is one identifier, not more SQL.
    const auto quoted = open(db->quoteIdentifier("kv_rs") + "." + db->quoteIdentifier("Quote`d; name"));
    EXPECT_FALSE(quoted->isReadOnly());
    EXPECT_EQ(cell(*quoted, 0, 1), "q");
}

TEST_F(MariaDbRecordSets, IdentityIsThePrimaryKeyElseAUniqueKeyOfNotNullColumns) {
    struct Case {
        const char* table;
        bool readOnly;
        const char* message;  // of a write to a read-only set
    };
    const Case cases[] = {
        {"kv_rs.pair", false, ""},
        {"kv_rs.coded", false, ""},  // alt is unique but nullable; code is the identity
        {"kv_rs.loose", true, "no primary key and no unique key of NOT NULL columns"},
        {"kv_rs.big_view", true, "a view's rows have no identity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto rs = open(c.table);
        EXPECT_EQ(rs->isReadOnly(), c.readOnly);
        if (!c.readOnly) continue;
        EXPECT_GT(rs->countRows(), 0);
        rs->setCurrentRecord(0);
        expectFailure([&] { rs->setField(1, Value(std::int64_t{77})); }, c.message);
        expectFailure([&] { rs->Update(); }, c.message);
        expectFailure([&] { rs->Delete(); }, c.message);
    }
    // Other SQL is read-only too, and still pages.
    const auto query = db->OpenRecordSet("select id, label from kv_rs.big where id > 2400 order by id", 0);
    EXPECT_TRUE(query->isReadOnly());
    EXPECT_EQ(query->countRows(), 100);
    EXPECT_EQ(cell(*query, 99, 1), "row 2500");

    // The unique key writes the one row it names, also when its own column changes.
    const auto coded = open("kv_rs.coded");
    coded->setCurrentRecord(1);
    coded->setField(0, Value(std::string("bb")));
    coded->setField(2, Value(std::int64_t{22}));
    coded->Update();
    EXPECT_EQ(other.scalar("SELECT GROUP_CONCAT(code, '=', n ORDER BY code) FROM kv_rs.coded"),
              "a=1,bb=22,c=3");
    coded->Refresh();
    coded->setCurrentRecord(1);
    EXPECT_EQ(cell(*coded, 1, 0), "bb");
    coded->Delete();
    EXPECT_EQ(other.scalar("SELECT GROUP_CONCAT(code ORDER BY code) FROM kv_rs.coded"), "a,c");
}

TEST_F(MariaDbRecordSets, CompositeKeysWriteExactlyTheRowRead) {
    const auto pair = open("kv_rs.pair");
    ASSERT_EQ(pair->countRows(), 3);
    pair->setCurrentRecord(1);  // (1, 'y')
    pair->setField(2, Value(std::int64_t{99}));
    pair->Update();
    EXPECT_EQ(other.scalar("SELECT GROUP_CONCAT(a, b, '=', v ORDER BY a, b) FROM kv_rs.pair"),
              "1x=10,1y=99,2x=20");
    // Writing a row's own value still counts as the one row found.
    pair->setCurrentRecord(0);
    pair->setField(2, Value(std::int64_t{10}));
    pair->Update();
    pair->setCurrentRecord(1);
    pair->setField(1, Value(std::string("z")));
    pair->Update();
    pair->Refresh();
    EXPECT_EQ(cell(*pair, 1, 1), "z");
    pair->setCurrentRecord(1);
    pair->Delete();
    EXPECT_EQ(other.scalar("SELECT GROUP_CONCAT(a, b ORDER BY a, b) FROM kv_rs.pair"), "1x,2x");

    // A new row goes in with the fields set, the others at their defaults.
    pair->setPendingNewRows(1);
    const std::int64_t added = pair->knownRowCount();
    pair->setCurrentRecord(added);
    pair->setField(0, Value(std::int64_t{3}));
    pair->setField(1, Value(std::string("w")));
    pair->Update();
    EXPECT_EQ(other.scalar("SELECT v FROM kv_rs.pair WHERE a = 3 AND b = 'w'"), "<null>");
}

TEST_F(MariaDbRecordSets, ValuesKeepTheirKindAndNullStaysApartFromEmptyText) {
    const auto rs = open("kv_rs.kinds");
    ASSERT_EQ(rs->countRows(), 2);
    const auto& row = rs->row(0);
    EXPECT_EQ(row.at(1), Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(row.at(2), Value(std::string("18446744073709551615")));  // beyond a signed 64-bit number
    EXPECT_EQ(row.at(3), Value(0.25));
    EXPECT_EQ(row.at(4), Value(std::int64_t{1}));  // BOOLEAN is TINYINT(1)
    EXPECT_EQ(row.at(5), Value(Blob{{0x00, 0xff, 0x41}}));
    EXPECT_EQ(row.at(6), Value(std::string("12.50")));
    EXPECT_EQ(row.at(7), Value(std::string("2024-02-29")));
    EXPECT_EQ(row.at(8), Value(std::string("2024-02-29 23:59:58.125")));
    ASSERT_TRUE(std::holds_alternative<std::string>(row.at(9)));
    EXPECT_EQ(std::get<std::string>(row.at(9)).size(), 1000u);  // longer than the first read's buffer
    EXPECT_EQ(row.at(10), Value(std::int64_t{513}));
    const auto& empty = rs->row(1);
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11})
        EXPECT_TRUE(dbclient::isNull(empty.at(static_cast<std::size_t>(c)))) << c;
    EXPECT_EQ(empty.at(9), Value(std::string()));

    rs->setCurrentRecord(0);
    rs->setField(1, Value(std::int64_t{-5}));
    rs->setField(3, Value(1.5));
    rs->setField(4, Value(false));
    rs->setField(5, Value(Blob{{0x00, 0x27, 0x5c, 0x60}}));
    rs->setField(6, Value(std::string("7.25")));
    rs->setField(7, Value(std::string("2000-01-01")));
    rs->setField(9, Value(std::string("it's `quoted`; DROP TABLE kv_rs.big")));
    rs->Update();
    EXPECT_EQ(other.scalar(
                  "SELECT CONCAT_WS('|', i8, f, ok, HEX(raw), price, day, t) FROM kv_rs.kinds WHERE id = 1"),
              "-5|1.5|0|00275C60|7.25|2000-01-01|it's `quoted`; DROP TABLE kv_rs.big");
    EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM kv_rs.big"), "2500");
    rs->setCurrentRecord(1);
    rs->setField(9, Value(Null{}));
    rs->Update();
    EXPECT_EQ(other.scalar("SELECT t IS NULL FROM kv_rs.kinds WHERE id = 2"), "1");
}

// Refusing a row changed or removed by someone else is in the backend suite; every field of the
// row is compared, so another user's change to a field not edited is never written over.
TEST_F(MariaDbRecordSets, AnotherUsersChangeToAFieldNotEditedStopsTheUpdate) {
    const auto pair = open("kv_rs.pair");
    pair->setCurrentRecord(0);
    other.exec("UPDATE kv_rs.pair SET v = 12 WHERE a = 1 AND b = 'x'");
    pair->setField(1, Value(std::string("q")));
    expectFailure([&] { pair->Update(); }, "changed or removed by someone else");
    EXPECT_EQ(other.scalar("SELECT CONCAT(b, v) FROM kv_rs.pair WHERE a = 1 ORDER BY b LIMIT 1"), "x12");
}

TEST_F(MariaDbRecordSets, TransactionsAndSavepointsAroundWrites) {
    const auto rs = open("kv_rs.kinds");
    db->BeginTrans();
    expectFailure([&] { db->BeginTrans(); }, "already open");
    rs->setCurrentRecord(0);
    rs->setField(11, Value(std::int64_t{13}));  // breaks the check constraint
    expectFailure([&] { rs->Update(); }, "CONSTRAINT");
    rs->setField(11, Value(std::int64_t{14}));
    rs->Update();
    rs->setCurrentRecord(1);
    rs->Delete();
    // Nobody else sees the transaction's work before the commit.
    EXPECT_EQ(other.scalar("SELECT GROUP_CONCAT(id, ':', IFNULL(n, '-')) FROM kv_rs.kinds"), "1:1,2:-");
    db->CommitTrans();
    EXPECT_EQ(other.scalar("SELECT GROUP_CONCAT(id, ':', n) FROM kv_rs.kinds"), "1:14");

    // A failed write outside a transaction leaves nothing open and nothing written.
    rs->Refresh();
    rs->setCurrentRecord(0);
    rs->setField(9, Value(std::string("kept?")));
    rs->setField(11, Value(std::int64_t{13}));
    expectFailure([&] { rs->Update(); }, "CONSTRAINT");
    EXPECT_NO_THROW(db->BeginTrans());
    db->Rollback();
    EXPECT_EQ(other.scalar("SELECT LEFT(t, 9) FROM kv_rs.kinds WHERE id = 1"), "long text");
}
