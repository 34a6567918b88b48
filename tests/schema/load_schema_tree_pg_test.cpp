// Loading schema objects of the PostgreSQL test server's demo database into a real main window.
#include <gtest/gtest.h>

#include <QTreeView>
#include <algorithm>
#include <memory>

#include "dbclient/db_session.h"
#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"
#include "tests/support/server_fixture.h"

namespace {

// Signs in to the PostgreSQL test server, opens a real main window and publishes session, database
// and window through the Module1 globals, which is where LoadSchemaTree finds its input. A test
// sets a name and loads it through load(), then reads the nodes back from the window's store and
// the boxes that the scripted dialogs recorded. As that state is global, TearDown takes it all
// back so that nothing reaches the next test.
class LoadSchemaTreePg : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto& server = testsupport::pgFixture();
        platform::installDialogs(boxes);
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentDatabase =
            Module1::CurrentSession->Connect(server.uri(), server.user + "/" + server.password, 0);
        window = std::make_unique<frmMain_2>();
        window->show();
        Module1::MainWindow = window.get();
    }

    void TearDown() override {
        // Cleared before the window is destroyed, as the global is a plain pointer that would
        // otherwise dangle.
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
        platform::installDialogs(nullptr);
    }

    schema::NodeStore& store() { return schema::treeStore(*window); }

    // New roots go to the end of node 0's children, so the last one belongs to this load. This
    // also holds for an unknown name, which still leaves a root.
    int load(const std::string& name) {
        Module1::SchemaObjectName = name;
        Module1::LoadSchemaTree();
        return store().childrenOf(0).back();
    }

    std::vector<std::string> childTexts(int node) {
        std::vector<std::string> texts;
        for (const int child : store().childrenOf(node)) texts.push_back(store().text(child));
        return texts;
    }

    static bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::shared_ptr<platform::ScriptedDialogs> boxes = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
};

TEST_F(LoadSchemaTreePg, TablesTheirCaseAndTheSchemaShowAsTypedRoots) {
    // An unquoted name folds to the table emp; "Emp" is a table of its own; the root keeps the text.
    const int folded = load("EMP");
    const int exact = load("Emp");
    const int schema = load("public");
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_FALSE(window->tvTreeView->isHidden());
    EXPECT_EQ(store().text(folded), "EMP");
    EXPECT_EQ(store().text(exact), "Emp");

    EXPECT_TRUE(has(childTexts(folded), "ColumnList   (Column List)"))
        << ::testing::PrintToString(childTexts(folded));
    // Differing children show that the two names reached two tables, not one table twice.
    EXPECT_NE(childTexts(folded), childTexts(exact));

    // 0 can stand for "not found" because it is the parent of the roots and so not a child of any
    // node.
    int objectList = 0;
    for (const int child : store().childrenOf(schema))
        if (store().text(child) == "ObjectList   (Object List)") objectList = child;
    ASSERT_NE(objectList, 0) << ::testing::PrintToString(childTexts(schema));
    const auto objects = childTexts(objectList);
    for (const char* expected :
         {"emp   (Table)", "emp_dept   (View)", "invoice_seq   (Sequence)", "Emp   (Table)"})
        EXPECT_TRUE(has(objects, expected)) << expected << " in " << ::testing::PrintToString(objects);
}

TEST_F(LoadSchemaTreePg, UnknownNameGivesBothBoxesThenAValidLoadShowsTheTree) {
    load("no_such_object");
    ASSERT_EQ(boxes->messages().size(), 2u);
    // rfind from position 0 can match only at the start, so 0 means the message has this prefix.
    EXPECT_EQ(boxes->messages()[0].rfind("Invalid Schema: ", 0), 0u);
    EXPECT_EQ(boxes->messages()[1], failures::missingObject().message);
    EXPECT_TRUE(window->tvTreeView->isHidden());

    boxes->clear();
    load("dept");
    EXPECT_TRUE(boxes->shown().empty());
    EXPECT_FALSE(window->tvTreeView->isHidden());
    // Two roots: the one left by the failed name and dept.
    EXPECT_EQ(store().childrenOf(0).size(), 2u);
}

}  // namespace
