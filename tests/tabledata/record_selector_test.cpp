// The grid's record selectors show what is not written yet: a pencil on the row with unwritten
// edits, kept through a refused write and gone once the row is written; "*" on pending new rows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/connect_commands.h"
#include "tests/support/temp_sqlite.h"

namespace {

using platform::ScriptedDialogs;
using testsupport::TempSqlite;

constexpr int kTxt = 1;
constexpr int kN = 2;

class RecordSelectorTest : public ::testing::Test {
  protected:
    RecordSelectorTest()
        : file(
              "create table t (id integer primary key, txt text, n integer check (n > 0));"
              "insert into t values (1, 'one', 1), (2, 'two', 2), (3, 'three', 3);") {
        platform::installDialogs(dialogs);
        database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file.path(), "/", 0);
        window = std::make_unique<frmMain_2>();
        tabledata::connectCommands(*window);
        window->resize(1000, 700);
        window->show();
        window->VEXDC1->setBoundRecordSet(database->OpenRecordSet("select * from t", 0));
        window->DBGrid1->show();
        window->VEXDC1->show();
        window->DBGrid1->resize(560, 300);
        // The current row's selector is drawn in bold; off, a drawing shows the mark alone.
        selectors().setHighlightSections(false);
        QApplication::processEvents();
    }
    ~RecordSelectorTest() override {
        window.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    QTableView& grid() { return *window->DBGrid1; }
    QHeaderView& selectors() { return *grid().verticalHeader(); }
    RecordSetModel& model() { return *window->VEXDC1->model(); }
    // The selector of `row` as it is drawn on screen.
    QImage drawn(int row) {
        QApplication::processEvents();
        const QRect section(0, selectors().sectionViewportPosition(row), selectors().width(),
                            selectors().sectionSize(row));
        return selectors().viewport()->grab(section).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // What a screen reader reads of the selector of `row`: its name or its description.
    QString selectorText(int row, QAccessible::Text what = QAccessible::Name) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0);
        if (!cell) return QStringLiteral("<no cell>");
        const QList<QAccessibleInterface*> selectors = cell->tableCellInterface()->rowHeaderCells();
        const QString text =
            selectors.isEmpty() ? QStringLiteral("<no selector>") : selectors.front()->text(what);
        // Qt makes header cells afresh for each call and leaves them to the caller.
        for (QAccessibleInterface* selector : selectors)
            QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(selector));
        return text;
    }
    QString described(int row) { return selectorText(row, QAccessible::Description); }
    void type(int row, int column, const QString& text) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = model().index(row, column);
        grid().setCurrentIndex(cell);
        grid().edit(cell);
        auto* editor = grid().viewport()->findChild<QLineEdit*>("cellEditor");
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        emit grid().itemDelegate()->commitData(editor);
        emit grid().itemDelegate()->closeEditor(editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string stored(const std::string& sql) const { return file.scalar(sql); }

    TempSqlite file;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<dbclient::DbDatabase> database;
    std::unique_ptr<frmMain_2> window;
};

// The columns of `after` where it differs from `before`, as [first, last]; {-1, -1} when none.
std::pair<int, int> changedColumns(const QImage& before, const QImage& after) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(RecordSelectorTest, APencilMarksTheRowWithUnwrittenEditsUntilItIsWritten) {
    const QImage clean0 = drawn(0);
    const QImage clean1 = drawn(1);
    const int width = selectors().width();
    ASSERT_EQ(clean0.width(), width);

    type(1, kTxt, "deux");
    EXPECT_EQ(clean0, drawn(0)) << "only the edited row is marked";
    const QImage marked = drawn(1);
    const auto [first, last] = changedColumns(clean1, marked);
    ASSERT_GE(first, 0) << "the edited row's selector looks no different";
    // The mark sits in the room at the selector's left, the number keeps its place.
    EXPECT_LT(last, width / 2 + 8);
    EXPECT_EQ(described(1), "edited, not written yet");
    EXPECT_EQ(described(0), "");
    EXPECT_EQ(selectors().width(), width) << "the header keeps its width with the mark";

    // The check refuses 0: Update fails, the edits stay, and so does the pencil.
    type(1, kN, "0");
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_EQ(drawn(1), marked);
    EXPECT_EQ(described(1), "edited, not written yet");
    // A refused move keeps it as well.
    grid().setCurrentIndex(model().index(2, kTxt));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->messages().size(), 2u);
    EXPECT_EQ(drawn(1), marked);

    // Put right and written: the selector is as it was.
    type(1, kN, "5");
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->messages().size(), 2u) << dialogs->messages().back();
    EXPECT_EQ(stored("select txt || n from t where id = 2"), "deux5");
    EXPECT_EQ(drawn(1), clean1);
    EXPECT_EQ(described(1), "");
}

TEST_F(RecordSelectorTest, LeavingTheRowWritesItAndTakesThePencilAlong) {
    const QImage clean0 = drawn(0);
    type(0, kTxt, "uno");
    ASSERT_NE(drawn(0), clean0);
    QTest::keyClick(&grid(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(stored("select txt from t where id = 1"), "uno");
    EXPECT_EQ(drawn(0), clean0);
    EXPECT_EQ(described(0), "");
}

TEST_F(RecordSelectorTest, PendingRowsShowAnAsteriskAndThePencilOnceTypedInto) {
    QTest::mouseClick(window->Cmd_insert, Qt::LeftButton);
    QTest::mouseClick(window->Cmd_insert, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(model().rowCount(), 5);
    EXPECT_EQ(selectorText(2), "3");
    EXPECT_EQ(selectorText(3), "*");
    EXPECT_EQ(selectorText(4), "*");
    const QImage pending = drawn(4);
    EXPECT_EQ(drawn(3), pending);

    type(3, kTxt, "four");
    EXPECT_NE(drawn(3), pending);
    EXPECT_EQ(drawn(4), pending);
    EXPECT_EQ(described(3), "edited, not written yet");
    EXPECT_EQ(selectorText(3), "*");
}

}  // namespace
