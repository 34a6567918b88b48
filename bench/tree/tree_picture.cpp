// Draws the main window with the demo schema's tree a few levels open, into a PNG file, for the
// documentation.   kv_tree_picture OUT.png [DATABASE] [SCHEMA OBJECT]
#include <QApplication>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <string>

#include "state/shared_state.h"
#include "dbclient/db_session.h"
#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"

namespace {

// Gives the first child of `parent` whose text starts with `prefix`, or 0 when none does. 0 can
// stand for "none" because it is the parent of the roots, never a child.
int childWithPrefix(const schema::NodeStore& store, int parent, const std::string& prefix) {
    for (const int child : store.childrenOf(parent))
        if (store.text(child).rfind(prefix, 0) == 0) return child;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt takes its own options, such as -platform, out of argc and argv here, so the count below
    // sees what is left.
    QApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [DATABASE] [SCHEMA OBJECT]\n", argv[0]);
        return 2;
    }
    const std::string database = argc > 2 ? argv[2] : "kolva";
    const std::string object = argc > 3 ? argv[3] : "kolva";
    auto boxes = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(boxes);
    try {
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentDatabase = Module1::CurrentSession->Connect(database, "kolva/", 0);
        frmMain_2 window;
        window.show();
        window.resize(820, 560);
        // Set before LoadSchemaTree, which takes no arguments and works from this shared state.
        Module1::MainWindow = &window;
        Module1::SchemaObjectName = object;
        Module1::LoadSchemaTree();
        // A message box doesn't stop the run: its text goes to stderr and the picture is still
        // drawn.
        for (const auto& message : boxes->messages()) std::fprintf(stderr, "box: %s\n", message.c_str());

        schema::NodeStore& store = schema::treeStore(window);
        QTreeView& view = *window.tvTreeView;
        const int root = store.childrenOf(0).back();
        view.expand(store.indexOf(root));
        int open = childWithPrefix(store, root, "ObjectList   (");
        // Each name is looked up below the node just expanded. The spaces and bracket end the
        // name, so "emp   (" doesn't match "employee   (". A miss leaves `open` at 0, and the
        // picture shows the levels opened so far.
        for (const char* next : {"emp   (", "ColumnList   (", "ename   ("}) {
            if (open == 0) break;
            view.expand(store.indexOf(open));
            open = childWithPrefix(store, open, next);
        }
        if (open != 0) {
            view.expand(store.indexOf(open));
            view.setCurrentIndex(store.indexOf(open));
            view.scrollTo(store.indexOf(open));
        }
        // Handles the pending layout and scroll events before the window is grabbed.
        QApplication::processEvents();
        if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "could not write %s\n", argv[1]);
            return 1;
        }
        // `window` dies at the end of this block, so the shared pointer is cleared first.
        Module1::MainWindow = nullptr;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
