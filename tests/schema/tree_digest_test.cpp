// The whole tree LoadSchemaTree shows, node by node (level, pictures, text), as one digest over real
// SQLite files: the demo database, the wide schema and a schema of hostile names. The expected
// digests were taken from the tree as it was before its storage was made compact; any change to a
// node's text, place or pictures changes them.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "state/shared_state.h"
#include "bench/metadata/wide_sqlite.h"
#include "dbclient/db_session.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/threaded/waiter.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "tests/dbclient/blocking_waiter.h"
#include "tests/support/hostile_sqlite_schema.h"
#include "tests/support/temp_sqlite.h"

namespace {

constexpr const char* kAttachedSchema = R"sql(
CREATE TABLE "other table" ("a b" INTEGER PRIMARY KEY, c TEXT);
CREATE VIEW "other view" AS SELECT c FROM "other table";
)sql";

struct Digest {
    int nodes = 0;
    std::string sha256;
};

class TreeDigest : public ::testing::Test {
  protected:
    void SetUp() override { platform::installDialogs(boxes); }

    void TearDown() override {
        disconnect();
        dbclient::threaded::installWaiter(nullptr);
        platform::installDialogs(nullptr);
    }

    void disconnect() {
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
    }

    void connect(const std::string& databaseName) {
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentDatabase = Module1::CurrentSession->Connect(databaseName, "/", 0);
        window = std::make_unique<frmMain_2>();
        window->show();
        Module1::MainWindow = window.get();
    }

    dbclient::sqlite::SqliteDatabase& sqlite() {
        return dynamic_cast<dbclient::sqlite::SqliteDatabase&>(*Module1::CurrentDatabase);
    }

    void load(const std::string& name) {
        Module1::SchemaObjectName = name;
        Module1::LoadSchemaTree();
    }

    // Every node below the top level, depth first. Paths and the library's version change from run
    // to run and machine to machine, so they are replaced before hashing.
    Digest digest(const std::vector<std::pair<std::string, std::string>>& replacements) {
        const schema::NodeStore& store = schema::treeStore(*window);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        Digest result;
        const auto visit = [&](const auto& self, int node, int level) -> void {
            std::string text = store.text(node);
            for (const auto& [from, to] : replacements)
                for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
                     at += to.size())
                    text.replace(at, from.size(), to);
            const std::string line = std::to_string(level) + '\x1f' + std::to_string(store.image(node)) +
                                     '\x1f' + std::to_string(store.selectedImage(node)) + '\x1f' + text +
                                     '\n';
            hash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
            ++result.nodes;
            for (const int child : store.childrenOf(node)) self(self, child, level + 1);
        };
        for (const int root : store.childrenOf(0)) visit(visit, root, 0);
        result.sha256 = hash.result().toHex().toStdString();
        return result;
    }

    std::vector<std::pair<std::string, std::string>> stableTexts(const std::string& folder) const {
        return {{folder, "<folder>"}, {std::string("SQLite ") + sqlite3_libversion(), "SQLite <version>"}};
    }

    std::shared_ptr<platform::ScriptedDialogs> boxes = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
};

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

TEST_F(TreeDigest, DemoDatabase) {
    connect("kolva");
    const std::string folder = folderOf(sqlite().filePath());
    // The schema as signed in with, one table, and the database with its list of schemas.
    load("kolva");
    load("emp");
    load("Dept Payroll");
    load(sqlite().displayName());
    EXPECT_TRUE(boxes->messages().empty());
    const Digest got = digest(stableTexts(folder));
    EXPECT_EQ(got.nodes, 1174);
    EXPECT_EQ(got.sha256, "90c79f9a1c811465046acc5c7ef4a2cd9476f11e157e4414d2449ef6f88dae78");
}

TEST_F(TreeDigest, ThroughTheConnectionsWorkerTheTreeIsTheSame) {
    // As the program runs: every call on the connection's worker, what is in memory read in place.
    const auto loadDemo = [&] {
        connect("kolva");
        load("kolva");
        load("emp");
        const Digest got = digest({});
        disconnect();
        return got;
    };
    const Digest direct = loadDemo();
    dbclient::threaded::installWaiter(std::make_shared<dbclienttest::BlockingWaiter>());
    const Digest threaded = loadDemo();
    EXPECT_TRUE(boxes->messages().empty());
    EXPECT_GT(direct.nodes, 500);
    EXPECT_EQ(threaded.nodes, direct.nodes);
    EXPECT_EQ(threaded.sha256, direct.sha256);
}

TEST_F(TreeDigest, HostileNamesWithAnAttachedDatabase) {
    const testsupport::TempSqlite file(testsupport::kHostileSqliteSchema, "hostile names.db");
    const testsupport::TempSqlite attached(kAttachedSchema, "other.db");
    connect(file.path());
    sqlite().execute("ATTACH DATABASE " + dbclient::sqlite::quoteSqliteIdentifier(attached.path()) +
                     " AS \"other db\"");
    load("main");
    load("x   (Table)");
    load("other db");
    load(sqlite().displayName());
    EXPECT_TRUE(boxes->messages().empty());
    const Digest got = digest({{folderOf(file.path()), "<folder>"},
                               {folderOf(attached.path()), "<attached>"},
                               {std::string("SQLite ") + sqlite3_libversion(), "SQLite <version>"}});
    EXPECT_EQ(got.nodes, 1450);
    EXPECT_EQ(got.sha256, "3a995101ba925f3da1a8981c2c3328fc71811d4029a0496892102659f1ea2d51");
}

TEST_F(TreeDigest, WideSchema) {
    const QTemporaryDir dir;
    const std::string path = dir.filePath("wide.db").toStdString();
    ASSERT_TRUE(bench::makeWideSqlite(path));
    // Directly, and as the program runs, through the connection's worker: either way the Object
    // List is walked in parts on threads of their own, one of them through the worker's objects.
    for (const bool throughTheWorker : {false, true}) {
        if (throughTheWorker)
            dbclient::threaded::installWaiter(std::make_shared<dbclienttest::BlockingWaiter>());
        connect(path);
        load("main");
        EXPECT_TRUE(boxes->messages().empty());
        const Digest got = digest(stableTexts(dir.path().toStdString()));
        EXPECT_EQ(got.nodes, 1'275'505) << throughTheWorker;
        EXPECT_EQ(got.sha256, "48e29afe6817279b53bd4666bfa8230884a8336568463a2d5cfe4e8a6e93f4a4")
            << throughTheWorker;
        disconnect();
    }
}

}  // namespace
