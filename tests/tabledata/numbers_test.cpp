// Real numbers in the grid read as people write them, on each backend: what the cell shows, what
// its editor starts with, and that a value passed through the editor unchanged is no edit.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/edit_backends.h"

namespace {

using edittest::Kind;
using platform::ScriptedDialogs;

// Runs a table with one double and one single precision column through a real window on SQLite,
// PostgreSQL and MariaDB. The fixture builds and fills the table, opens it in the grid, and offers
// three views of a value: the drawn cell, the open editor and the database. One test passes values
// through the editor unchanged and expects no edit; the other types a new number, writes it and
// compares all sides.
constexpr int kDouble = 1;
constexpr int kFloat = 2;

class GridNumbers : public ::testing::TestWithParam<Kind>, public testsupport::SignedInWindow {
  protected:
    GridNumbers() : backend(edittest::makeBackend(GetParam())) {
        const std::string r = backend->name("r");
        switch (GetParam()) {
            case Kind::Sqlite:
                backend->exec("CREATE TABLE r (id INTEGER PRIMARY KEY, d REAL, f REAL)");
                break;
            case Kind::Postgres:
                // PostgreSQL gives a new table's rights to its owner alone, so kolva needs the
                // grant to read and update it.
                backend->exec("CREATE TABLE " + r + " (id integer PRIMARY KEY, d double precision, f real);" +
                              "GRANT ALL ON " + r + " TO kolva");
                break;
            case Kind::MariaDb:
                backend->exec("CREATE TABLE " + r + " (id INT PRIMARY KEY, d DOUBLE, f FLOAT)");
                break;
        }
        // Ids run from 1 in the order the grid is expected to show, so grid row 1 is id 2.
        backend->exec("INSERT INTO " + r +
                      " (id, d, f) VALUES (1, 100000.0, 0.1), (2, 1000000.0, 2.5), (3, 0.1, 100000),"
                      " (4, 0.0000001, 0.001), (5, 1e15, 3.4e-5), (6, 123456.789, -7.25)");
        Module1::CurrentDatabase = backend->open();
        show("");
        typeWithoutNode(r);
    }
    // Closing here, in the destructor's body, happens while backend still exists; members are
    // destroyed only afterwards.
    ~GridNumbers() override { close(); }

    // What a screen reader reads in the cell: the text the cell draws.
    QString cellText(int row, int column) {
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(window->DBGrid1);
        QAccessibleInterface* cell = grid->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    }
    QLineEdit* openEditor(int row, int column) {
        // A closed editor lives on until its deferred delete runs; flushed first, the search by
        // name below cannot find the previous cell's editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = model().index(row, column);
        window->DBGrid1->setCurrentIndex(cell);
        window->DBGrid1->edit(cell);
        return window->DBGrid1->viewport()->findChild<QLineEdit*>("cellEditor");
    }
    // Emits the delegate's signals by hand, commit before close: once closed, the view no longer
    // knows the editor and would ignore its text.
    void closeEditor(QWidget* editor) {
        emit window->DBGrid1->itemDelegate()->commitData(editor);
        emit window->DBGrid1->itemDelegate()->closeEditor(editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Pastes `what` in as an SQL expression, so an aggregate such as count(*) works as well as a
    // column.
    std::string stored(const std::string& what, int id) {
        return backend->scalar("SELECT " + what + " FROM " + backend->name("r") +
                               " WHERE id = " + std::to_string(id));
    }

    std::unique_ptr<edittest::EditBackend> backend;
};

TEST_P(GridNumbers, CellsAndEditorsShowTheShortestTextWithoutAnExponent) {
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    ASSERT_EQ(model().rowCount(), 6);
    struct Case {
        int row, column;
        const char* text;
    };
    // 1000000 stays plain although 1e+06 is shorter, while 1e-07 and 1e+15 keep their exponent.
    const Case cases[] = {
        {0, kDouble, "100000"}, {1, kDouble, "1000000"},    {2, kDouble, "0.1"},     {3, kDouble, "1e-07"},
        {4, kDouble, "1e+15"},  {5, kDouble, "123456.789"}, {0, kFloat, "0.1"},      {1, kFloat, "2.5"},
        {2, kFloat, "100000"},  {3, kFloat, "0.001"},       {4, kFloat, "0.000034"}, {5, kFloat, "-7.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cellText(c.row, c.column), c.text);
        QLineEdit* editor = openEditor(c.row, c.column);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), c.text);
        // Through the editor and back, unchanged: nothing to write.
        closeEditor(editor);
        EXPECT_FALSE(window->VEXDC1->BoundRecordSet()->currentRecordEdited());
        EXPECT_EQ(cellText(c.row, c.column), c.text);
    }
    // Retyped as shown, digit for digit, it is still the same value: no edit either.
    QLineEdit* editor = openEditor(0, kFloat);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The float nearest 0.1 is about 0.1000000015 as a double, so comparing the typed 0.1 at
    // double precision would report an edit.
    QTest::keyClicks(editor, "0.1");
    closeEditor(editor);
    EXPECT_FALSE(window->VEXDC1->BoundRecordSet()->currentRecordEdited());
}

TEST_P(GridNumbers, ANumberTypedIsWrittenAndShownTheSameWay) {
    QLineEdit* editor = openEditor(1, kDouble);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "2500000.5");
    closeEditor(editor);
    // The committed text is only a pending edit of the record until the button below writes it.
    EXPECT_TRUE(window->VEXDC1->BoundRecordSet()->currentRecordEdited());
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(stored("count(*)", 2), "1");
    // The database compares numbers here, not text; 2500000.5 is exact in binary, so equality is
    // reliable. Six significant digits would have lost the half.
    EXPECT_EQ(backend->scalar("SELECT count(*) FROM " + backend->name("r") + " WHERE d = 2500000.5"), "1");
    EXPECT_EQ(cellText(1, kDouble), "2500000.5");
}

INSTANTIATE_TEST_SUITE_P(EveryBackend, GridNumbers,
                         ::testing::Values(Kind::Sqlite, Kind::Postgres, Kind::MariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return edittest::kindName(info.param);
                         });

}  // namespace
