// The walk in parts, on threads of their own, against the walk of the whole on one thread: over a real
// SQLite catalog with hostile names and a broken view, into the real node store, with failures inside
// a part that are handled there and one that ends the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/sqlite/sqlite_connect.h"
#include "failure/current_error.h"
#include "failure/failure.h"
#include "schema/add_metadata_nodes.h"
#include "schema/node_branch.h"
#include "schema/node_store.h"
#include "tests/support/hostile_sqlite_schema.h"
#include "tests/support/temp_sqlite.h"

namespace {

using schema::NodeStore;

// Many tables and views beside the hostile ones, so every part has work, and last of all by name a
// view whose table is gone, which leaves a failure current at the end of a walk.
std::string schemaSql() {
    std::string sql = testsupport::kHostileSqliteSchema;
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        sql += "CREATE TABLE t" + n + " (id INTEGER PRIMARY KEY, v" + n + " TEXT DEFAULT 'd" + n +
               "', w REAL NOT NULL);\n";
        if (i % 7 == 0) sql += "CREATE VIEW v" + n + " AS SELECT id, w FROM t" + n + ";\n";
    }
    sql += "CREATE TABLE gone (a INT);\nCREATE VIEW \"zz broken\" AS SELECT a FROM gone;\nDROP TABLE gone;\n";
    return sql;
}

// Fails to add a node whose text holds `marker`, and, with `escape`, also the error node that would
// take its place, so that failure leaves the walk; its branches do the same.
class Poisoned final : public schema::TreeTarget {
  public:
    Poisoned(schema::TreeTarget& inner, std::string marker, bool escape)
        : inner_(inner), marker_(std::move(marker)), escape_(escape) {}
    // A branch of a poisoned tree: poisoned alike, over a branch of the tree within.
    Poisoned(std::unique_ptr<schema::TreeTarget> branch, std::string marker, bool escape)
        : owned_(std::move(branch)), inner_(*owned_), marker_(std::move(marker)), escape_(escape) {}

    int addRoot(std::string_view text) override { return inner_.addRoot(check(text)); }
    int addChild(int parent, std::string_view text) override { return inner_.addChild(parent, check(text)); }
    int addChildKnown(int parent, const dbclient::AttributeKey& key) override {
        return inner_.addChildKnown(parent, key);
    }
    int addChildKeyed(int parent, std::string_view text, const dbclient::AttributeKey& key) override {
        return inner_.addChildKeyed(parent, check(text), key);
    }
    void setImage(int index, int image) override { inner_.setImage(index, image); }
    void setSelectedImage(int index, int image) override { inner_.setSelectedImage(index, image); }
    void setObject(int index, const std::string& schemaName, const std::string& objectName) override {
        inner_.setObject(index, schemaName, objectName);
    }
    std::unique_ptr<schema::TreeTarget> branch() const override {
        auto within = owned_ ? nullptr : inner_.branch();
        if (!within) return nullptr;
        ++branchesMade;
        return std::make_unique<Poisoned>(std::move(within), marker_, escape_);
    }

    mutable int branchesMade = 0;  // asked for on the walk's own thread only
    void join(int parent, schema::TreeTarget& branch) override {
        inner_.join(parent, dynamic_cast<Poisoned&>(branch).inner_);
    }

  private:
    std::string_view check(std::string_view text) const {
        const bool errorNode = text.find("poisoned node") != std::string_view::npos;
        if (text.find(marker_) != std::string_view::npos && (escape_ || !errorNode))
            throw failures::component("poisoned node " + std::string(text.substr(0, 20)));
        return text;
    }

    std::unique_ptr<schema::TreeTarget> owned_;
    schema::TreeTarget& inner_;
    std::string marker_;
    bool escape_;
};

struct Outcome {
    std::vector<std::string> nodes;  // parent, pictures, object and text of every node, in order
    bool flag = false;
    std::string failure;  // what left the walk
    std::string currentError;
    int branches = 0;  // parts walked beside the first
};

Outcome walk(const std::shared_ptr<dbclient::MetadataObject>& metadata, const Module1::WalkParts& parts,
             const std::string& marker = "\x01", bool escape = false, int depth = 10) {
    NodeStore store;
    Poisoned tree(store, marker, escape);
    Outcome outcome;
    CurrentError::set(Failure(1, "left from before"));
    {
        const NodeStore::Batch batch(store);
        const int root = store.addRoot("main");
        try {
            outcome.flag = Module1::AddMetadataNodes(tree, metadata, root, depth, parts);
        } catch (const Failure& failure) {
            outcome.failure = failure.message;
        }
    }
    outcome.currentError = CurrentError::text();
    outcome.branches = tree.branchesMade;
    // By number, each with its place among its parent's children as the store lists them.
    std::vector<std::size_t> rows(static_cast<std::size_t>(store.nodeCount()) + 1);
    for (int node = 0; node <= store.nodeCount(); ++node) {
        const auto children = store.childrenOf(node);
        for (std::size_t row = 0; row < children.size(); ++row)
            rows.at(static_cast<std::size_t>(children[row])) = row;
    }
    for (int node = 1; node <= store.nodeCount(); ++node) {
        const auto object = store.objectOf(node);
        outcome.nodes.push_back(
            std::to_string(store.parentOf(node)) + "|" +
            std::to_string(rows[static_cast<std::size_t>(node)]) + "|" + std::to_string(store.image(node)) +
            "|" + std::to_string(store.selectedImage(node)) + "|" +
            (object ? object->schemaName + "." + object->objectName : "") + "|" + store.text(node));
    }
    return outcome;
}

class WalkInParts : public ::testing::Test {
  protected:
    // With one processor the walk stays in one part, and a comparison would compare it with itself.
    void SetUp() override {
        if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: no walk in parts";
    }

    const testsupport::TempSqlite file{schemaSql(), "parts.db"};
    const std::shared_ptr<dbclient::DbDatabase> db =
        dbclient::sqlite::open(file.path(), dbclient::DatabaseKind::SqlitePath);
    const std::shared_ptr<dbclient::MetadataObject> schema = db->GetMetadata("main");
    const Module1::WalkParts whole{1, 1};
};

TEST_F(WalkInParts, LeavesTheTreeAsTheWalkOfTheWhole) {
    const Outcome expected = walk(schema, whole);
    ASSERT_GT(expected.nodes.size(), 3000u);
    ASSERT_TRUE(expected.failure.empty());
    // The broken view is walked last: the failure of its columns is still current when the walk ends.
    ASSERT_FALSE(expected.currentError.empty());
    ASSERT_NE(expected.currentError, "left from before");
    for (const std::size_t most : {2u, 3u, 7u, 64u}) {
        const Outcome inParts = walk(schema, {2, most});
        EXPECT_GT(inParts.branches, 0) << most << " parts";
        EXPECT_EQ(inParts.nodes, expected.nodes) << most << " parts";
        EXPECT_EQ(inParts.flag, expected.flag);
        EXPECT_EQ(inParts.currentError, expected.currentError);
    }
    // Where the budget runs out below the tables.
    const Outcome shallow = walk(schema, whole, "\x01", false, 3);
    const Outcome shallowInParts = walk(schema, {2, 5}, "\x01", false, 3);
    EXPECT_FALSE(shallow.flag);
    EXPECT_EQ(shallowInParts.flag, shallow.flag);
    EXPECT_EQ(shallowInParts.nodes, shallow.nodes);
}

TEST_F(WalkInParts, FailuresInsideAPartAreHandledAsInTheWhole) {
    // Each table t3x gives an error node in place of its node; the walk goes on past it.
    const Outcome expected = walk(schema, whole, "t3");
    ASSERT_TRUE(expected.failure.empty());
    ASSERT_NE(
        std::find_if(expected.nodes.begin(), expected.nodes.end(),
                     [](const std::string& n) { return n.find("poisoned node t3") != std::string::npos; }),
        expected.nodes.end());
    const Outcome inParts = walk(schema, {2, 5}, "t3");
    EXPECT_GT(inParts.branches, 0);
    EXPECT_EQ(inParts.nodes, expected.nodes);
    EXPECT_EQ(inParts.currentError, expected.currentError);
}

TEST_F(WalkInParts, AFailureThatLeavesThePartEndsTheWalkWhereTheWholeWouldEnd) {
    // Reached by a later part: the parts before it are joined, and what came after it is let go.
    const Outcome expected = walk(schema, whole, "t41", true);
    ASSERT_FALSE(expected.failure.empty());
    for (const std::size_t most : {2u, 5u}) {
        const Outcome inParts = walk(schema, {2, most}, "t41", true);
        EXPECT_GT(inParts.branches, 0);
        EXPECT_EQ(inParts.failure, expected.failure);
        EXPECT_EQ(inParts.nodes, expected.nodes);
        EXPECT_EQ(inParts.currentError, expected.currentError);
    }
    // In the first part, walked on the calling thread.
    const Outcome early = walk(schema, whole, "Dept Payroll", true);
    ASSERT_FALSE(early.failure.empty());
    EXPECT_EQ(walk(schema, {2, 5}, "Dept Payroll", true).nodes, early.nodes);
}

TEST_F(WalkInParts, ATreeWithoutBranchesIsWalkedWhole) {
    schema::NodeBranch plain;  // takes no branches of its own
    const int flagWhole = Module1::AddMetadataNodes(plain, schema, 0, 10, {2, 5});
    const Outcome expected = walk(schema, whole);
    EXPECT_EQ(plain.table().nodeCount(), static_cast<int>(expected.nodes.size()) - 1);
    EXPECT_EQ(flagWhole, expected.flag);
}

}  // namespace
