// A command pressed while a cell's editor is open takes the editor's value first and then runs:
// a normal click on Update after typing into a 20 MB cell writes the edit, and the data control's
// buttons move only once the edit is in the row it was typed in. As in the program, the window's
// thread waits for the connection's worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/connect_commands.h"
#include "tests/reliability/threaded_calls.h"
#include "tests/support/temp_sqlite.h"

namespace {

using platform::ScriptedDialogs;
using testsupport::TempSqlite;

constexpr int kTxt = 1;
// 500,000 lines of 39 letters and a line break: 20,000,000 characters.
const char* const kLongText =
    "replace(hex(zeroblob(250000)), '0', 'abcdefghijklmnopqrstuvwxyzabcdefghijklm' || char(10))";

class CommandTakesEditorTest : public ::testing::Test {
  protected:
    CommandTakesEditorTest()
        : file(std::string("create table t (id integer primary key, txt text);"
                           "insert into t values (1, 'one'), (2, 'two'), (3, 'three');")) {
        platform::installDialogs(dialogs);
        database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file.path(), "/", 0);
        window = std::make_unique<frmMain_2>();
        tabledata::connectCommands(*window);
        window->resize(1000, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~CommandTakesEditorTest() override {
        window.reset();
        database.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }
    void open() {
        window->VEXDC1->setBoundRecordSet(database->OpenRecordSet("select * from t", 0));
        window->DBGrid1->show();
        window->VEXDC1->show();
        window->DBGrid1->resize(560, 300);
        QApplication::processEvents();
    }

    QTableView& grid() { return *window->DBGrid1; }
    RecordSetModel& model() { return *window->VEXDC1->model(); }
    QWidget* openEditor(int row, int column) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex cell = model().index(row, column);
        grid().setFocus();
        grid().setCurrentIndex(cell);
        grid().edit(cell);
        QWidget* editor = grid().viewport()->findChild<QWidget*>("cellEditor");
        if (editor) editor->setFocus();
        return editor;
    }
    // A click as a hand makes it: the button goes up while the work its press set off still runs.
    void click(QAbstractButton* button) {
        QTimer::singleShot(0, button, [button] { QTest::mouseRelease(button, Qt::LeftButton); });
        QTest::mousePress(button, Qt::LeftButton);
    }
    std::string stored(const std::string& sql) const { return file.scalar(sql); }

    reliability::ThreadedCalls threaded;
    TempSqlite file;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<dbclient::DbDatabase> database;
    std::unique_ptr<frmMain_2> window;
};

TEST_F(CommandTakesEditorTest, AClickOnUpdateWritesWhatWasTypedInA20MegabyteCell) {
    file.exec(std::string("update t set txt = ") + kLongText + " where id = 2");
    open();
    QWidget* editor = openEditor(1, kTxt);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "!");
    int clicks = 0;
    bool editedWhenDone = true;
    QObject::connect(window->CMD_upd, &QPushButton::clicked, window.get(), [&] {
        ++clicks;
        editedWhenDone = window->VEXDC1->BoundRecordSet()->currentRecordEdited();
    });
    click(window->CMD_upd);
    // The click went through, and Update wrote the edit then, not later on leaving the row.
    QTRY_COMPARE_WITH_TIMEOUT(clicks, 1, 60000);
    EXPECT_FALSE(editedWhenDone);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front().substr(0, 300);
    EXPECT_EQ(stored(std::string("select count(*) from t where id = 2 and txt = ") + kLongText + " || '!'"),
              "1");
    EXPECT_EQ(grid().viewport()->findChild<QWidget*>("cellEditor"), nullptr);
}

TEST_F(CommandTakesEditorTest, TheDataControlsButtonsTakeTheEditorsValueBeforeTheyMove) {
    open();
    struct Case {
        const char* button;
        int from;
        int to;  // the record current afterwards
    };
    for (const Case& c :
         {Case{"cmdNext", 0, 1}, Case{"cmdLast", 1, 2}, Case{"cmdPrevious", 2, 1}, Case{"cmdFirst", 1, 0}}) {
        SCOPED_TRACE(c.button);
        auto* editor = qobject_cast<QLineEdit*>(openEditor(c.from, kTxt));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        const std::string typed = std::string("by ") + c.button;
        QTest::keyClicks(editor, QString::fromStdString(typed));
        click(window->VEXDC1->findChild<QToolButton*>(c.button));
        QTRY_COMPARE(window->VEXDC1->BoundRecordSet()->currentRecord(), c.to);
        EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
        // The edit went to the row it was typed in, which was written on leaving it.
        EXPECT_EQ(stored("select txt from t where id = " + std::to_string(c.from + 1)), typed);
        EXPECT_FALSE(window->VEXDC1->BoundRecordSet()->currentRecordEdited());
        EXPECT_EQ(grid().currentIndex().row(), c.to);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid().viewport()->findChild<QWidget*>("cellEditor"), nullptr);
    }
}

}  // namespace
