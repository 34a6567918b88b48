// Loading schema objects of the real demo database into a real main window, and the Schema Object
// command, with scripted message and input boxes.
#include "schema/load_schema_tree.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QTreeView>
#include <memory>

#include "state/shared_state.h"
#include "dbclient/db_session.h"
#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/node_store.h"
#include "schema/schema_object_command.h"
#include "schema/tree_store.h"

namespace {

using platform::ScriptedDialogs;
using schema::NodeStore;

// Runs LoadSchemaTree and the Schema Object command against the demo database with a real window,
// passing names in and connections along through the Module1 globals. Expectations read the node
// store behind the window's tree, where node 0 is the parent of all roots, and the boxes that the
// scripted dialogs kept. A model tester watches the store throughout, so a load that breaks the
// item model's rules fails even if the texts come out right.
class LoadSchemaTree : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::installDialogs(boxes);
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentDatabase = Module1::CurrentSession->Connect("kolva", "kolva/", 0);
        window = std::make_unique<frmMain_2>();
        window->show();
        Module1::MainWindow = window.get();
        // Fatal mode aborts the run at the first inconsistency the model shows.
        tester = std::make_unique<QAbstractItemModelTester>(
            &store(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override {
        // Teardown runs against the order of setup: the tester lets go of the store before the
        // window goes, and the global window pointer is cleared before its target is destroyed.
        tester.reset();
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
        platform::installDialogs(nullptr);
    }

    NodeStore& store() { return schema::treeStore(*window); }

    void load(const std::string& name) {
        Module1::SchemaObjectName = name;
        Module1::LoadSchemaTree();
    }

    // Texts below a node, depth first, two spaces per level.
    std::vector<std::string> outline(int node, int level = 0) {
        std::vector<std::string> lines;
        for (const int child : store().childrenOf(node)) {
            lines.push_back(std::string(static_cast<std::size_t>(level) * 2, ' ') + store().text(child));
            // The recursive call has already indented its lines for their depth, so they are
            // appended unchanged and land right after their parent's line.
            for (auto& line : outline(child, level + 1)) lines.push_back(std::move(line));
        }
        return lines;
    }

    // A leaf gives 0 and each level above adds 1: from a table's root, the column list, a column
    // and its name value make 3.
    int levelsBelow(int node) {
        int deepest = 0;
        for (const int child : store().childrenOf(node)) deepest = std::max(deepest, 1 + levelsBelow(child));
        return deepest;
    }

    // Returns the first match, or 0 when there is none. No child has index 0, so callers assert
    // against 0 before they use the result.
    int childNamed(int parent, const std::string& text) {
        for (const int child : store().childrenOf(parent))
            if (store().text(child) == text) return child;
        return 0;
    }

    std::shared_ptr<ScriptedDialogs> boxes = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LoadSchemaTree, ValidTableGivesARootWithItsMetadataAndShowsTheTree) {
    // Hidden first, so that finding the tree visible afterwards is the work of the load.
    window->tvTreeView->hide();
    load("emp");

    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_FALSE(window->tvTreeView->isHidden());
    EXPECT_EQ(window->tvTreeView->model(), &store());
    ASSERT_EQ(store().childrenOf(0).size(), 1u);
    const int root = store().childrenOf(0).front();
    EXPECT_EQ(store().text(root), "emp");
    EXPECT_EQ(store().image(root), 1);
    EXPECT_EQ(store().selectedImage(root), 2);

    const int columns = childNamed(root, "ColumnList   (Column List)");
    ASSERT_NE(columns, 0) << ::testing::PrintToString(outline(root));
    EXPECT_EQ(store().image(columns), 1);
    EXPECT_EQ(store().selectedImage(columns), 2);
    const int ename = childNamed(columns, "ename   (Column)");
    ASSERT_NE(ename, 0) << ::testing::PrintToString(outline(columns));
    const int name = childNamed(ename, "Name   ename");
    ASSERT_NE(name, 0) << ::testing::PrintToString(outline(ename));
    // A value leaf has picture 3 and selected picture 0, where the root and the list node have 1
    // and 2.
    EXPECT_EQ(store().image(name), 3);
    EXPECT_EQ(store().selectedImage(name), 0);
    EXPECT_LE(levelsBelow(root), 10);

    // The view sees what the store holds.
    EXPECT_EQ(store().rowCount(), 1);
    EXPECT_EQ(store().rowCount(store().indexOf(columns)),
              static_cast<int>(store().childrenOf(columns).size()));
}

TEST_F(LoadSchemaTree, InvalidNameShowsBothBoxesAndHidesTheTreeUntilAValidLoad) {
    load("no_such_object");

    ASSERT_EQ(boxes->messages().size(), 2u);
    const std::string invalid = boxes->messages()[0];
    EXPECT_EQ(invalid.rfind("Invalid Schema: ", 0), 0u) << invalid;
    // Strictly longer than the bare prefix, so some error text must follow it.
    EXPECT_GT(invalid.size(), std::string("Invalid Schema: ").size()) << "the box carries the error text";
    EXPECT_EQ(boxes->messages()[1], failures::missingObject().message);
    for (const auto& shown : boxes->shown()) EXPECT_EQ(shown.title, "kestrivane");
    EXPECT_TRUE(window->tvTreeView->isHidden());
    // The failed name keeps its root, with the usual picture but no children.
    ASSERT_EQ(store().childrenOf(0).size(), 1u);
    const int invalidRoot = store().childrenOf(0).front();
    EXPECT_EQ(store().text(invalidRoot), "no_such_object");
    EXPECT_EQ(store().image(invalidRoot), 1);
    EXPECT_TRUE(store().childrenOf(invalidRoot).empty());

    boxes->clear();
    load("dept");
    EXPECT_TRUE(boxes->shown().empty());
    EXPECT_FALSE(window->tvTreeView->isHidden());
    // The later load adds to the tree and does not replace the failed root, so the roots stand in
    // load order.
    ASSERT_EQ(store().childrenOf(0).size(), 2u);
    EXPECT_EQ(store().text(store().childrenOf(0)[0]), "no_such_object");
    EXPECT_EQ(store().text(store().childrenOf(0)[1]), "dept");
    EXPECT_FALSE(store().childrenOf(store().childrenOf(0)[1]).empty());
    EXPECT_EQ(store().rowCount(), 2);
}

TEST_F(LoadSchemaTree, SameNameTwiceGivesTwoEqualRoots) {
    load("kolva");
    load("kolva");
    const auto& roots = store().childrenOf(0);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(store().text(roots[0]), store().text(roots[1]));
    const auto first = outline(roots[0]);
    // Guards the comparison below, which two empty outlines would also pass.
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, outline(roots[1]));
    // A schema's objects appear one level down as object nodes.
    EXPECT_NE(std::find(first.begin(), first.end(), "  emp   (Table)"), first.end())
        << ::testing::PrintToString(first);
    EXPECT_NE(std::find(first.begin(), first.end(), "  emp_dept   (View)"), first.end());
}

TEST_F(LoadSchemaTree, SchemaObjectCommandAlwaysProposesEmpAndKeepsTheAnswer) {
    schema::connectCommands(*window);
    // Leaves "dept" as the current name, so a proposal of "emp" below cannot come from the last
    // name loaded.
    load("dept");
    boxes->clear();

    struct Case {
        bool cancel;
        std::string answer;
        std::string rootText;
    };
    // Spaces and case must survive into the name and the root's text. Cancel counts as an empty
    // answer: it overwrites the previous name and still adds a root, with empty text.
    for (const Case& c :
         {Case{false, "  salgrade ", "  salgrade "}, Case{true, {}, ""}, Case{false, "EMP", "EMP"}}) {
        if (c.cancel) {
            boxes->cancelNext();
        } else {
            boxes->answer(c.answer);
        }
        const std::size_t rootsBefore = store().childrenOf(0).size();
        window->SchemaObject->trigger();

        ASSERT_FALSE(boxes->shown().empty());
        // The input box has to come first; only the front entry is checked, so message boxes from
        // the load may follow it.
        const auto& input = boxes->shown().front();
        EXPECT_EQ(input.kind, ScriptedDialogs::Shown::Kind::Input);
        EXPECT_EQ(input.prompt, "Schema Object Name:");
        EXPECT_EQ(input.title, "Schema Object Name");
        EXPECT_EQ(input.defaultAnswer, "emp");
        EXPECT_EQ(Module1::SchemaObjectName, c.rootText);
        ASSERT_EQ(store().childrenOf(0).size(), rootsBefore + 1);
        EXPECT_EQ(store().text(store().childrenOf(0).back()), c.rootText);
        boxes->clear();
    }
}

TEST_F(LoadSchemaTree, WithoutMainWindowTheCommandReportsAndAddsNothing) {
    Module1::MainWindow = nullptr;
    boxes->answer("emp");
    // Called directly, not through the window's action. The window itself still exists, so the
    // store can be read to see that no node was added.
    schema::SchemaObject_Click();
    EXPECT_EQ(boxes->messages(), std::vector<std::string>{failures::missingObject().message});
    EXPECT_EQ(store().nodeCount(), 0);
    // The loader itself throws without a window; it is the command that turns the failure into a
    // box.
    EXPECT_THROW(Module1::LoadSchemaTree(), Failure);
}

TEST_F(LoadSchemaTree, WithoutConnectionTheRootStaysAndBothBoxesShow) {
    Module1::CurrentDatabase.reset();
    load("emp");
    // The same failure text shows twice, first behind the prefix and then alone. Unlike a missing
    // window, a missing connection does not make the load throw.
    EXPECT_EQ(boxes->messages(),
              (std::vector<std::string>{"Invalid Schema: " + failures::missingObject().message,
                                        failures::missingObject().message}));
    EXPECT_TRUE(window->tvTreeView->isHidden());
    // The one node is the root for "emp", which is added even though no metadata can be read.
    EXPECT_EQ(store().nodeCount(), 1);
}

}  // namespace
