// The three forms as the accessibility layer reads them: every control, menu and menu item has a
// name, and the tree's nodes and the grid's cells are read with their texts.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTreeView>

#include "about/frmAbout.h"
#include "app/module1_main.h"
#include "mainwindow/frmMain_2.h"
#include "tests/app/main_harness.h"
#include "tests/support/temp_sqlite.h"

namespace {

QString describe(const QAccessibleInterface& node) {
    const QObject* object = node.object();
    return QStringLiteral("%1 (%2, role %3)")
        .arg(object->objectName(), QString::fromLatin1(object->metaObject()->className()))
        .arg(node.role());
}

// Walks every descendant that stands for a widget, a menu or an action; the items inside an item
// view have no object of their own and are read in their own test.
void collectUnnamed(QAccessibleInterface* node, QStringList& unnamed, int& seen) {
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || !child->object()) continue;
        ++seen;
        if (child->text(QAccessible::Name).trimmed().isEmpty()) unnamed << describe(*child);
        collectUnnamed(child, unnamed, seen);
    }
}

QStringList unnamedIn(QWidget& form, int atLeast) {
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&form);
    QStringList unnamed;
    int seen = 0;
    if (!top) return {QStringLiteral("no accessible interface")};
    if (top->text(QAccessible::Name).isEmpty()) unnamed << describe(*top);
    collectUnnamed(top, unnamed, seen);
    // A walk that reached nothing would find nothing unnamed.
    EXPECT_GE(seen, atLeast) << form.objectName().toStdString();
    return unnamed;
}

class AccessibilityTest : public apptest::MainTest {
  protected:
    // Signs in to the file with emp as the schema object and opens emp into the grid.
    frmMain_2& openEmp() {
        whenLoginShows([this](frmLogin_2& d) {
            namesInLogin = unnamedIn(d, 10);
            boxNames = {QAccessible::queryAccessibleInterface(d.txtDbname)->text(QAccessible::Name),
                        QAccessible::queryAccessibleInterface(d.txtUserName)->text(QAccessible::Name),
                        QAccessible::queryAccessibleInterface(d.txtPassword)->text(QAccessible::Name),
                        QAccessible::queryAccessibleInterface(d.txtSchemaName)->text(QAccessible::Name)};
            fill(d, QString::fromStdString(file.path()), QStringLiteral("kolva"), QString(),
                 QStringLiteral("emp"));
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        EXPECT_TRUE(Module1::Main());
        frmMain_2& window = *Module1::MainForm();
        window.tvTreeView->setCurrentIndex(window.tvTreeView->model()->index(0, 0));
        window.mnuTableData->trigger();
        EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
        EXPECT_TRUE(window.DBGrid1->isVisible());
        return window;
    }

    testsupport::TempSqlite file{
        "create table emp(empno integer primary key, ename text);"
        "insert into emp values (7369, 'SMITH'), (7499, 'ALLEN');",
        "staff.db"};
    QStringList namesInLogin{QStringLiteral("the login was not walked")};
    QStringList boxNames;
};

TEST_F(AccessibilityTest, EveryControlOfTheThreeFormsHasAName) {
    frmMain_2& window = openEmp();
    EXPECT_TRUE(namesInLogin.isEmpty()) << namesInLogin.join(", ").toStdString();
    // A box is named by its label, without the access key's "&".
    EXPECT_EQ(boxNames, QStringList({"Database:", "User Name:", "Password:", "Schema Object:"}));

    const QStringList inMain = unnamedIn(window, 30);
    EXPECT_TRUE(inMain.isEmpty()) << inMain.join(", ").toStdString();

    frmAbout about(&window);
    const QStringList inAbout = unnamedIn(about, 9);
    EXPECT_TRUE(inAbout.isEmpty()) << inAbout.join(", ").toStdString();
}

TEST_F(AccessibilityTest, TheTreesNodesAndTheGridsCellsAreReadWithTheirTexts) {
    frmMain_2& window = openEmp();

    window.tvTreeView->expand(window.tvTreeView->model()->index(0, 0));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(window.tvTreeView);
    ASSERT_NE(tree, nullptr);
    QStringList nodes;
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface* item = tree->child(i); item && item->role() == QAccessible::TreeItem)
            nodes << item->text(QAccessible::Name);
    ASSERT_GE(nodes.size(), 3) << nodes.join(" | ").toStdString();
    EXPECT_EQ(nodes.front(), "emp");
    EXPECT_TRUE(nodes.contains("ObjectName   emp")) << nodes.join(" | ").toStdString();

    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(window.DBGrid1);
    ASSERT_NE(grid, nullptr);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 2);
    const auto cell = [&](int row, int column) {
        QAccessibleInterface* at = table->cellAt(row, column);
        return at ? at->text(QAccessible::Name) : QStringLiteral("<no cell>");
    };
    EXPECT_EQ(cell(0, 0), "7369");
    EXPECT_EQ(cell(0, 1), "SMITH");
    EXPECT_EQ(cell(1, 1), "ALLEN");
    EXPECT_EQ(table->columnDescription(1), "ename");
}

}  // namespace
