// The whole tree LoadSchemaTree shows for the PostgreSQL demo schema, as one digest of every node's
// level, pictures and text, taken from the tree as it was before its metadata was made compact.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <memory>
#include <string>

#include "app/shared_state.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "tests/dbclient/pg_test_support.h"

namespace {

TEST(TreeDigestPg, DemoSchema) {
    const auto boxes = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(boxes);
    Module1::CurrentDatabase = pgtest::openKolva();
    auto window = std::make_unique<frmMain_2>();
    window->show();
    Module1::MainWindow = window.get();
    Module1::SchemaObjectName = "public";
    Module1::LoadSchemaTree();
    Module1::SchemaObjectName = "emp";
    Module1::LoadSchemaTree();
    EXPECT_TRUE(boxes->messages().empty());

    const schema::NodeStore& store = schema::treeStore(*window);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    int nodes = 0;
    // A lambda cannot name itself, so it is passed in as self; the recursion also needs the return
    // type spelt out.
    const auto visit = [&](const auto& self, int node, int level) -> void {
        // The separators keep fields apart: without them level 1 with picture 12 would read the
        // same as level 11 with picture 2. The level is included because visiting order alone
        // cannot tell a child from a following sibling.
        const std::string line = std::to_string(level) + '\x1f' + std::to_string(store.image(node)) + '\x1f' +
                                 std::to_string(store.selectedImage(node)) + '\x1f' + store.text(node) + '\n';
        hash.addData(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        ++nodes;
        for (const int child : store.childrenOf(node)) self(self, child, level + 1);
    };
    // Node 0 is the parent of the roots and is not hashed itself.
    for (const int root : store.childrenOf(0)) visit(visit, root, 0);
    // Checked apart from the digest, so a failure shows whether nodes came or went or only their
    // contents changed.
    EXPECT_EQ(nodes, 701);
    EXPECT_EQ(hash.result().toHex().toStdString(),
              "2c5827e9ad543f6886efc812c118021e4e90b03cff6266d9f8b23811b21e5994");

    // The global holds a plain pointer to the window, so it is cleared before the window is
    // destroyed.
    Module1::MainWindow = nullptr;
    window.reset();
    Module1::CurrentDatabase.reset();
    platform::installDialogs(nullptr);
}

}  // namespace
