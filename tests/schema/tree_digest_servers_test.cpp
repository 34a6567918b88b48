// The whole tree LoadSchemaTree shows for the demo schema on the PostgreSQL and MariaDB servers, as
// one digest of every node's level, pictures and text, taken from the tree as it was before its
// metadata was made compact.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"
#include "tests/dbclient/server_test_support.h"

namespace {

struct Digest {
    int nodes = 0;
    std::string sha256;
};

// Loads each name as a root over `database` and digests the whole tree.
Digest loadAndDigest(std::shared_ptr<dbclient::DbDatabase> database, const std::vector<std::string>& names) {
    const auto boxes = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(boxes);
    Module1::CurrentDatabase = std::move(database);
    auto window = std::make_unique<frmMain_2>();
    window->show();
    Module1::MainWindow = window.get();
    for (const std::string& name : names) {
        Module1::SchemaObjectName = name;
        Module1::LoadSchemaTree();
    }
    EXPECT_TRUE(boxes->messages().empty());

    const schema::NodeStore& store = schema::treeStore(*window);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Digest digest;
    const auto visit = [&](const auto& self, int node, int level) -> void {
        const std::string line = std::to_string(level) + '\x1f' + std::to_string(store.image(node)) + '\x1f' +
                                 std::to_string(store.selectedImage(node)) + '\x1f' + store.text(node) + '\n';
        hash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        ++digest.nodes;
        for (const int child : store.childrenOf(node)) self(self, child, level + 1);
    };
    for (const int root : store.childrenOf(0)) visit(visit, root, 0);
    digest.sha256 = hash.result().toHex().toStdString();

    Module1::MainWindow = nullptr;
    window.reset();
    Module1::CurrentDatabase.reset();
    platform::installDialogs(nullptr);
    return digest;
}

TEST(TreeDigestServers, PostgresDemoSchema) {
    const Digest got =
        loadAndDigest(servertest::openKolva(servertest::Server::PostgreSQL), {"public", "emp"});
    EXPECT_EQ(got.nodes, 701);
    EXPECT_EQ(got.sha256, "2c5827e9ad543f6886efc812c118021e4e90b03cff6266d9f8b23811b21e5994");
}

TEST(TreeDigestServers, MariaDbDemoSchema) {
    const Digest got = loadAndDigest(servertest::openKolva(servertest::Server::MariaDB), {"kolva", "emp"});
    EXPECT_EQ(got.nodes, 686);
    EXPECT_EQ(got.sha256, "4723fb0fac3c678cb70035eb1129ed51d7ad34342b821163cbd830b98c03dcd8");
}

}  // namespace
