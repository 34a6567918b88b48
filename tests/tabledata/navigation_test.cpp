// The data control's buttons and the grid's keys over real SQLite tables from one row to ten
// million, PostgreSQL ones up to a million and a PostgreSQL view of 200,000 rows (paged without row
// identity, also through a pooler): the current record is always in view and selected, and the
// caption says which it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/connect_commands.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/temp_sqlite.h"

namespace {

using platform::ScriptedDialogs;

// SQLite gets a table of each size. The limit of 1,000,000 for PostgreSQL is tested both in
// tables() and in SetUpTestSuite(), and the two have to agree, or a test would open a table that
// was not made.
const std::vector<std::int64_t> kSizes{1, 2000, 2001, 1'000'000, 10'000'000};

// One test parameter. `rows` gives both the table's name and the last record expected; `view` goes
// only with `postgres`, as no view is made on SQLite.
struct Table {
    bool postgres;
    std::int64_t rows;
    bool view = false;  // a view of the first rows of the million-row table
};

// The view picks the ids up to this number from t1000000, so it cannot exceed a million, and that
// size has to stay in kSizes.
constexpr std::int64_t kViewRows = 200'000;

// Every size on SQLite; on PostgreSQL up to a million rows, made with generate_series.
std::vector<Table> tables() {
    std::vector<Table> all;
    for (const std::int64_t rows : kSizes) all.push_back({false, rows});
    for (const std::int64_t rows : kSizes)
        if (rows <= 1'000'000) all.push_back({true, rows});
    // Ten parameters in all: five SQLite tables, four PostgreSQL tables and this view.
    all.push_back({true, kViewRows, true});
    return all;
}

// Setup and tests both take their names from here, so they match: 2001 rows give "t2001", the view
// "v200000".
std::string tableName(std::int64_t rows, bool view = false) {
    return (view ? "v" : "t") + std::to_string(rows);
}

// One file with a table of each size, made once: ten million rows take a few seconds.
std::string schema() {
    std::string sql;
    // The recursive query starts at 1 and adds one while i is below the size, so the ids run from
    // 1 to `rows` without gaps. For one row the condition 1 < 1 fails at once and only the first
    // id remains.
    for (const std::int64_t rows : kSizes)
        sql += "create table " + tableName(rows) + " (id integer primary key, name text);" +
               "with recursive k(i) as (select 1 union all select i + 1 from k where i < " +
               std::to_string(rows) + ") insert into " + tableName(rows) + " select i, 'name' || i from k;";
    return sql;
}

// The tables are made once and shared by all parameters, since the tests only read them; the
// window and its record set are new for each test.
class Navigation : public ::testing::TestWithParam<Table> {
  protected:
    static void SetUpTestSuite() {
        file = new testsupport::TempSqlite(schema(), "sizes.db");
        pg = new servertest::Scratch(servertest::Server::PostgreSQL, "kv_navigation");
        for (const std::int64_t rows : kSizes) {
            if (rows > 1'000'000) continue;
            const std::string table = "kv_navigation." + tableName(rows);
            // Ids again run from 1 to `rows`. The grants are needed because the tables are made
            // through other(), while the tests read them as kolva.
            pg->other().exec("CREATE TABLE " + table +
                             " AS SELECT i AS id, 'name' || i AS name FROM generate_series(1, " +
                             std::to_string(rows) + ") i; ALTER TABLE " + table +
                             " ADD PRIMARY KEY (id); GRANT USAGE ON SCHEMA kv_navigation TO kolva;"
                             "GRANT SELECT ON " +
                             table + " TO kolva;");
        }
        // Made after the loop, because it selects from t1000000. It has no primary key of its own
        // and needs its own grant.
        pg->other().exec("CREATE VIEW kv_navigation." + tableName(kViewRows, true) +
                         " AS SELECT * FROM kv_navigation.t1000000 WHERE id <= " + std::to_string(kViewRows) +
                         "; GRANT SELECT ON kv_navigation." + tableName(kViewRows, true) + " TO kolva;");
    }
    static void TearDownTestSuite() {
        delete file;
        file = nullptr;
        delete pg;
        pg = nullptr;
    }

    Navigation() {
        platform::installDialogs(dialogs);
        if (GetParam().postgres) {
            // Set up before the connection is opened, and kept for the whole test.
            crowd = std::make_unique<servertest::PoolerCrowd>();
            database = servertest::openKolva(servertest::Server::PostgreSQL);
        } else {
            database =
                dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file->path(), "/", 0);
        }
        const std::string table =
            (GetParam().postgres ? "kv_navigation." : "") + tableName(GetParam().rows, GetParam().view);
        window = std::make_unique<frmMain_2>();
        tabledata::connectCommands(*window);
        window->show();
        // The record set is bound directly, without going through the tree and its command.
        window->VEXDC1->setBoundRecordSet(database->OpenRecordSet("select * from " + table, 0));
        window->DBGrid1->show();
        window->VEXDC1->show();
        grid().setCurrentIndex(model().index(0, 0));
        // Lets the pending layout and painting run, so that visibleRows() is measured on a grid
        // that has its real size.
        QApplication::processEvents();
    }
    ~Navigation() override {
        // The window goes first, while the database its record set came from is still open.
        window.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    // The cast is unchecked: DBGrid1 has to be a RecordGrid.
    RecordGrid& grid() { return *static_cast<RecordGrid*>(window->DBGrid1); }
    RecordSetModel& model() { return *window->VEXDC1->model(); }
    void button(const char* name) {
        auto* b = window->VEXDC1->findChild<QToolButton*>(name);
        // In a helper this ends only the helper; the test goes on, and its next check fails as
        // well.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        // Work queued by the click has to be done before expectShown() reads the state.
        QApplication::processEvents();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&grid(), key, modifiers);
        QApplication::processEvents();
    }
    // The current record is `record` (0-based): in view, the grid's current row, selected, named
    // by the caption.
    void expectShown(std::int64_t record, const std::string& after) {
        SCOPED_TRACE(after);
        const std::int64_t rows = GetParam().rows;
        EXPECT_EQ(window->VEXDC1->BoundRecordSet()->currentRecord(), record);
        const QModelIndex current = grid().currentIndex();
        ASSERT_TRUE(current.isValid());
        // The model's rows are counted from windowStart(), not from the first record: with a
        // window starting at 998,000, row 1,999 is record 999,999.
        EXPECT_EQ(model().windowStart() + current.row(), record);
        EXPECT_TRUE(grid().selectionModel()->isSelected(current));
        const QRect cell = grid().visualRect(current);
        // visualRect is in viewport coordinates, so a negative top means that the cell begins
        // above the view.
        EXPECT_GE(cell.top(), 0) << "row " << record + 1 << " is above the view";
        EXPECT_LE(cell.bottom(), grid().viewport()->height()) << "row " << record + 1 << " is below the view";
        EXPECT_GE(record, grid().topRecord());
        // The range is half open: with record 100 at the top and 20 visible rows, records 100 to
        // 119 are in view.
        EXPECT_LT(record, grid().topRecord() + grid().visibleRows());
        // The ids start at 1 and have no gaps, so the value itself proves that the row holds this
        // record's data and not just its position.
        EXPECT_EQ(model().index(current.row(), 0).data().toLongLong(), record + 1);
        const auto* caption = window->VEXDC1->findChild<QLabel*>("lblCaption");
        // Until the count is exact the caption says how many rows are known so far.
        const std::string count =
            model().rowCountExact() ? std::to_string(rows) : std::to_string(model().totalRows()) + "+";
        // The caption counts from 1: record 0 of 2,001 reads "row 1 of 2001" once the count is
        // exact.
        EXPECT_EQ(caption->text().toStdString(), "row " + std::to_string(record + 1) + " of " + count);
    }

    static testsupport::TempSqlite* file;
    static servertest::Scratch* pg;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<servertest::PoolerCrowd> crowd;
    std::shared_ptr<dbclient::DbDatabase> database;
    // Declared last and so destroyed first, before the database and the crowd.
    std::unique_ptr<frmMain_2> window;
};

testsupport::TempSqlite* Navigation::file = nullptr;
servertest::Scratch* Navigation::pg = nullptr;

// One long walk: each step starts where the one before left the current record, so the order of
// the steps is part of what is expected.
TEST_P(Navigation, EveryMoveShowsAndSelectsTheCurrentRecord) {
    const std::int64_t last = GetParam().rows - 1;
    // Read once at the start and used for both page keys, which holds as long as the grid keeps
    // its size.
    const std::int64_t page = grid().visibleRows();
    expectShown(0, "opening");
    button("cmdLast");
    expectShown(last, "the last-record button");
    button("cmdPrevious");
    // The bounds matter for the one-row table: there `last` is 0, so previous and next both have
    // to stay on record 0.
    expectShown(std::max<std::int64_t>(0, last - 1), "the previous-record button");
    key(Qt::Key_Home, Qt::ControlModifier);
    expectShown(0, "Ctrl+Home");
    button("cmdNext");
    expectShown(std::min<std::int64_t>(1, last), "the next-record button");
    key(Qt::Key_End, Qt::ControlModifier);
    expectShown(last, "Ctrl+End");
    key(Qt::Key_PageUp);
    // A page moves by the number of visible rows: from record 1,999 with 20 in view to 1,979.
    expectShown(std::max<std::int64_t>(0, last - page), "PageUp");
    button("cmdFirst");
    expectShown(0, "the first-record button");
    key(Qt::Key_PageDown);
    expectShown(std::min(last, page), "PageDown");
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Navigation, ::testing::ValuesIn(tables()),
                         [](const ::testing::TestParamInfo<Table>& info) {
                             // Gives names such as PostgreSQL_view_rows200000. They have to be
                             // unique and made of letters, digits and underscores only.
                             return std::string(info.param.postgres ? "PostgreSQL" : "SQLite") +
                                    (info.param.view ? "_view" : "") + "_rows" +
                                    std::to_string(info.param.rows);
                         });

}  // namespace
