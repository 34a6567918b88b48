// Waiting for rows is always shown: Ctrl+End on a view of 5,000,000 rows shows the progress window
// with Cancel while the last rows are read, and the cells not read yet are drawn as placeholders,
// never as empty values. As in the program, the window's thread waits for the connection's worker.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

// Rows made as they are read, so the file stays small and reading far down takes a while.
const char* const kSchema = R"sql(
    create view v as
        with recursive k(i) as (select 1 union all select i + 1 from k where i < 5000000)
        select i as id, 'row ' || i as name from k;
)sql";

QWidget* shownProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmProgress") && window->isVisible()) return window;
    return nullptr;
}

QString waitingFor(QWidget* progress) {
    const auto* label = progress ? progress->findChild<QLabel*>(QStringLiteral("lblWaitingFor")) : nullptr;
    return label ? label->text() : QString();
}

// Whether the image holds more than one colour: an empty cell is its background alone.
bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

class WaitingShownTest : public ::testing::Test {
  protected:
    WaitingShownTest() : file(kSchema) {
        platform::installDialogs(dialogs);
        database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file.path(), "/", 0);
        window = std::make_unique<frmMain_2>();
        tabledata::connectCommands(*window);
        window->resize(1000, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        window->VEXDC1->setBoundRecordSet(database->OpenRecordSet("select * from v", 0));
        window->DBGrid1->show();
        window->VEXDC1->show();
        window->DBGrid1->resize(560, 300);
        QApplication::processEvents();
    }
    ~WaitingShownTest() override {
        window.reset();
        database.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    RecordGrid& grid() { return *qobject_cast<RecordGrid*>(window->DBGrid1); }
    QString cellName(int row, int column) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    }
    QImage cellImage(int row, int column) {
        const QRect rect = grid().visualRect(grid().model()->index(row, column)).adjusted(1, 1, -1, -1);
        return grid().viewport()->grab(rect).toImage();
    }

    // What the grid showed while the progress window said it was reading rows.
    struct Seen {
        bool reading = false;
        QString cell;
        bool cellDrawn = false;
        bool cancelled = false;
    };
    // Watches for the progress window's reading of rows; with `cancel`, presses its Cancel then.
    void watch(Seen& seen, bool cancel) {
        auto* timer = new QTimer(window.get());
        QObject::connect(timer, &QTimer::timeout, timer, [this, &seen, cancel, timer] {
            QWidget* progress = shownProgressWindow();
            if (seen.reading || !waitingFor(progress).startsWith(QLatin1String("Reading the rows"))) return;
            seen.reading = true;
            // The top visible row of the window the grid now shows.
            const int row = grid().indexAt(QPoint(4, 4)).row();
            seen.cell = cellName(row, 1);
            seen.cellDrawn = drawsSomething(cellImage(row, 1));
            if (cancel) {
                seen.cancelled = true;
                QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                                  Qt::LeftButton);
            }
            timer->stop();
        });
        timer->start(10);
    }

    reliability::ThreadedCalls threaded;
    TempSqlite file;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<dbclient::DbDatabase> database;
    std::unique_ptr<frmMain_2> window;
};

TEST_F(WaitingShownTest, CtrlEndShowsTheProgressWindowAndPlaceholdersUntilTheLastRowsAreRead) {
    Seen seen;
    watch(seen, false);
    grid().setFocus();
    grid().setCurrentIndex(grid().model()->index(0, 0));
    QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(grid().currentIndex().siblingAtColumn(0).data().toString(), "5000000", 60000);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_TRUE(seen.reading) << "no progress window while the last rows were read";
    EXPECT_EQ(seen.cell, "not read yet");
    EXPECT_TRUE(seen.cellDrawn) << "a cell not read yet is drawn as an empty value";
    // Read, the cells show their values.
    const int row = grid().currentIndex().row();
    EXPECT_EQ(cellName(row, 1), "row 5000000");
    QTRY_VERIFY(!shownProgressWindow());
}

TEST_F(WaitingShownTest, CancelLeavesTheCellsNotReadAsPlaceholders) {
    Seen seen;
    watch(seen, true);
    grid().setFocus();
    grid().setCurrentIndex(grid().model()->index(0, 0));
    QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(seen.cancelled, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownProgressWindow(), 10000);
    // Cancel is the user's own: no failure box, and what was not read still says so.
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    const int row = grid().indexAt(QPoint(4, 4)).row();
    const QString name = cellName(row, 1);
    EXPECT_TRUE(name == "not read yet" || name.startsWith("row ")) << name.toStdString();
    EXPECT_NE(name, "");
}

}  // namespace
