// Everyday work on a large table through the real main window (offscreen, every database call on
// the connection's worker): sort by an indexed column, filter by an equality and a range, export
// to CSV, and a sorted query in the query window. Beside each, the same rows read by the database's
// C API or written by its own shell in the same run.
//   kv_bench_work --sqlite FILE      (the table of kv_bench_make_work_sqlite)
//   kv_bench_work --pg FIXTURE_ENV   (the fixture.env of tests/fixtures/pg_cluster.sh)
#include <sqlite3.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/wiring.h"
#include "bench/responsive/stall_meter.h"
#include "bench/support/bench_support.h"
#include "dbclient/postgres/pg_handles.h"
#include "dbclient/threaded/waiter.h"
#include "grid/data_control.h"
#include "grid/filter_header.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "query/frmQuery.h"
#include "state/shared_state.h"
#include "tabledata/export_command.h"
#include "waiting/event_loop_waiter.h"

namespace {

using bench::Clock;
using bench::msSince;

constexpr int kRounds = 3;  // each figure is the best of these
constexpr int kCodeColumn = 1;

// The reads the C API partner makes, one backend each.
class Partner {
  public:
    virtual ~Partner() = default;
    // Runs `sql` with `values` bound and reads up to `rows` rows, every column as text.
    virtual void firstRows(const std::string& sql, const std::vector<std::string>& values, int rows) = 0;
    // The database's own shell writes the table to `path` as CSV with a header.
    virtual QProcess* exportCsv(const std::string& path) = 0;
};

class SqlitePartner : public Partner {
  public:
    explicit SqlitePartner(std::string path) : path_(std::move(path)) {
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path_);
    }
    ~SqlitePartner() override { sqlite3_close(db_); }

    void firstRows(const std::string& sql, const std::vector<std::string>& values, int rows) override {
        // Limited as the PostgreSQL partner's and the grid's reads are: the planner may choose
        // otherwise for a few rows than for all of them.
        const std::string limited = sql + " LIMIT " + std::to_string(rows);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, limited.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(raw, static_cast<int>(i) + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
        std::size_t bytes = 0;
        for (int row = 0; row < rows && sqlite3_step(raw) == SQLITE_ROW; ++row)
            for (int c = 0; c < sqlite3_column_count(raw); ++c) {
                sqlite3_column_text(raw, c);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(raw, c));
            }
        if (bytes == 0) throw std::runtime_error("the partner read no rows: " + sql);
    }

    QProcess* exportCsv(const std::string& path) override {
        auto* shell = new QProcess;
        shell->setProgram(QStringLiteral("sqlite3"));
        shell->setArguments({QStringLiteral("-readonly"), QStringLiteral("-csv"), QStringLiteral("-header"),
                             QString::fromStdString(path_), QStringLiteral("select * from big")});
        shell->setStandardOutputFile(QString::fromStdString(path));
        return shell;
    }

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

class PgPartner : public Partner {
  public:
    explicit PgPartner(std::map<std::string, std::string> env) : env_(std::move(env)) {
        conn_.reset(PQconnectdb(("host=" + env_.at("HOST") + " port=" + env_.at("PORT") +
                                 " dbname=" + env_.at("DBNAME") + " user=" + env_.at("USER") +
                                 " password=" + env_.at("PASSWORD"))
                                    .c_str()));
        if (PQstatus(conn_.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_.get()));
    }
    PGconn* conn() const { return conn_.get(); }

    void exec(const std::string& sql) {
        dbclient::postgres::PgResultPtr result(PQexec(conn_.get(), sql.c_str()));
        const auto status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(sql.substr(0, 60) + ": " + PQresultErrorMessage(result.get()));
    }

    void firstRows(const std::string& sql, const std::vector<std::string>& values, int rows) override {
        std::vector<const char*> params;
        for (const std::string& value : values) params.push_back(value.c_str());
        const std::string limited = sql + " LIMIT " + std::to_string(rows);
        dbclient::postgres::PgResultPtr result(PQexecParams(conn_.get(), limited.c_str(),
                                                            static_cast<int>(params.size()), nullptr,
                                                            params.data(), nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0)
            throw std::runtime_error("the partner read no rows: " + sql);
        std::size_t bytes = 0;
        for (int r = 0; r < PQntuples(result.get()); ++r)
            for (int c = 0; c < PQnfields(result.get()); ++c)
                bytes += static_cast<std::size_t>(PQgetlength(result.get(), r, c));
        (void)bytes;
    }

    QProcess* exportCsv(const std::string& path) override {
        auto* shell = new QProcess;
        shell->setProgram(QStringLiteral("psql"));
        // The fixture's password goes to the shell in its environment, never on its command line.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), QString::fromStdString(env_.at("PASSWORD")));
        shell->setProcessEnvironment(environment);
        shell->setArguments({QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-w"),
                             QStringLiteral("-h"), QString::fromStdString(env_.at("HOST")),
                             QStringLiteral("-p"), QString::fromStdString(env_.at("PORT")),
                             QStringLiteral("-U"), QString::fromStdString(env_.at("USER")),
                             QStringLiteral("-d"), QString::fromStdString(env_.at("DBNAME")),
                             QStringLiteral("-c"),
                             QString::fromStdString("\\copy (SELECT * FROM work.big) TO '" + path +
                                                    "' WITH (FORMAT csv, HEADER)")});
        return shell;
    }

  private:
    std::map<std::string, std::string> env_;
    dbclient::postgres::PgConnPtr conn_;
};

// What the bench asks of the table, per backend.
struct Table {
    std::string report;        // "work.sqlite"
    std::string databaseName;  // as the login takes it
    std::string signIn;        // "user/password"
    std::string name;          // as Table Data is given it
    std::string equalCode;     // an existing code
    std::string lowCode, highCode;
    std::string nearEnd;  // the id of a row near the end
};

bool screenRead(QTableView& grid) {
    QAbstractItemModel* model = grid.model();
    const int rows = model->rowCount();
    if (rows == 0) return true;
    const int first = std::max(0, grid.rowAt(0));
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0) last = rows - 1;
    for (int r = first; r <= last; ++r)
        if (model->data(model->index(r, 0), RecordSetModel::NotReadRole).toBool()) return false;
    return true;
}

// From `start` to the grid's screen read and drawn; `held`, when given, gets the time to the
// screen's rows held on the window's thread, before the drawing.
double untilFirstScreen(Clock::time_point start, QTableView& grid, double* held = nullptr) {
    while (!screenRead(grid)) {
        // The stall meter's 10 ms ticks wake this at the latest.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (msSince(start) > 600000) throw std::runtime_error("the first screen never came");
    }
    if (held) *held = msSince(start);
    grid.viewport()->repaint();
    return msSince(start);
}

double mb(const char* field) {
    return bench::statusMb(field);
}

// The peak resident size starts again from the current one.
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class Work {
  public:
    Work(Table table, Partner& partner) : t_(std::move(table)), partner_(partner), report_(t_.report) {
        platform::installDialogs(boxes_);
    }

    void run() {
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentDatabase = Module1::CurrentSession->Connect(t_.databaseName, t_.signIn, 0);
        window_ = std::make_unique<frmMain_2>();
        Module1::MainWindow = window_.get();
        wireMainWindow(*window_);
        window_->resize(1000, 700);
        window_->show();
        QTest::qWait(100);
        meter_.reset();

        const auto opened = Clock::now();
        window_->tvTreeView->setCurrentIndex({});
        boxes_->answer(t_.name);
        window_->mnuTableData->trigger();
        report_("open_ms", untilFirstScreen(opened, grid()), "ms");
        takeStall();
        report_("open_stall_ms", static_cast<double>(phaseLongest_), "ms", 0);
        screenRows_ = visibleRows();
        std::fprintf(stderr, "%s: %d rows a screen\n", t_.report.c_str(), screenRows_);

        phase("sort", [&] { sort(); });
        phase("filter", [&] { filter(); });
        phase("find", [&] { find(); });
        phase("query", [&] { query(); });
        phase("export", [&] { exportCsv(); });
        phase("export_selection", [&] { exportSelection(); });
        report_("max_ui_stall_ms", static_cast<double>(longest_), "ms", 0);
        for (const std::string& message : boxes_->messages())
            std::fprintf(stderr, "box: %s\n", message.c_str());
        if (!boxes_->messages().empty()) throw std::runtime_error("the program showed a message box");
    }

    ~Work() {
        Module1::MainWindow = nullptr;
        window_.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
    }

  private:
    QTableView& grid() { return *window_->DBGrid1; }
    FilterHeader& header() { return *static_cast<FilterHeader*>(grid().horizontalHeader()); }
    QAction& action(const char* name) {
        auto* found = window_->findChild<QAction*>(QString::fromLatin1(name));
        if (!found) throw std::runtime_error(std::string("no action ") + name);
        return *found;
    }
    int visibleRows() {
        const int last = grid().rowAt(grid().viewport()->height() - 1);
        return last < 0 ? grid().model()->rowCount() : last + 1;
    }

    // The partner runs on this thread and would count as the window's stall.
    void takeStall() {
        longest_ = std::max(longest_, meter_.longestMs());
        phaseLongest_ = std::max(phaseLongest_, meter_.longestMs());
    }
    // The longest stall of one part of the work, the partner's runs left out.
    template <typename F>
    void phase(const std::string& name, F&& body) {
        takeStall();
        meter_.reset();
        phaseLongest_ = 0;
        body();
        takeStall();
        report_(name + "_stall_ms", static_cast<double>(phaseLongest_), "ms", 0);
    }
    template <typename F>
    double partnerMs(F&& body) {
        takeStall();
        const auto start = Clock::now();
        body();
        const double ms = msSince(start);
        meter_.reset();
        return ms;
    }

    void clickHeader(int column) {
        QHeaderView& h = header();
        const QPoint at(h.sectionViewportPosition(column) + h.sectionSize(column) / 2, 4);
        QTest::mouseClick(h.viewport(), Qt::LeftButton, {}, at);
    }

    void sort() {
        double program = 1e99, capi = 1e99, descending = 1e99, afterOpen = 0, held = 1e99;
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            clickHeader(kCodeColumn);
            double rows = 0;
            const double ms = untilFirstScreen(start, grid(), &rows);
            held = std::min(held, rows);
            // The click right after the table opened queues behind the count of its rows.
            if (round == 0) afterOpen = ms;
            program = std::min(program, ms);
            capi = std::min(capi, partnerMs([&] {
                                partner_.firstRows(std::string("SELECT * FROM ") + table() + " ORDER BY code",
                                                   {}, screenRows_);
                            }));
            start = Clock::now();
            clickHeader(kCodeColumn);
            descending = std::min(descending, untilFirstScreen(start, grid()));
            clickHeader(kCodeColumn);  // the table's own order again
            untilFirstScreen(Clock::now(), grid());
        }
        check(grid().model()->data(grid().model()->index(0, 0)).isValid(), "no rows after sorting");
        report_("sort_first_screen_ms", program, "ms");
        report_("sort_first_screen_capi_ms", capi, "ms");
        report_("sort_rows_held_ms", held, "ms");
        report_("sort_desc_first_screen_ms", descending, "ms");
        report_("sort_right_after_open_first_screen_ms", afterOpen, "ms");
    }

    // Types `text` into the code column's box and applies it; the time to the first screen.
    double applyFilter(const QString& text, double* held = nullptr) {
        QLineEdit* box = header().filterBox(kCodeColumn);
        check(box != nullptr, "no filter box");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        const auto start = Clock::now();
        QTest::keyClick(box, Qt::Key_Return);
        return untilFirstScreen(start, grid(), held);
    }

    void filter() {
        action("mnuDataFilterRow").trigger();
        QTest::qWait(50);
        // The filter row takes a row of the screen: the partner reads what the grid now shows.
        screenRows_ = visibleRows();
        double equal = 1e99, range = 1e99, equalCapi = 1e99, rangeCapi = 1e99, equalHeld = 1e99,
               rangeHeld = 1e99;
        const std::string where = std::string("SELECT * FROM ") + table() + " WHERE code ";
        for (int round = 0; round < kRounds; ++round) {
            double held = 0;
            equal = std::min(equal, applyFilter(QString::fromStdString("=" + t_.equalCode), &held));
            equalHeld = std::min(equalHeld, held);
            check(grid().model()->rowCount() == 1, "the equality does not give one row");
            applyFilter(QString());
            range =
                std::min(range, applyFilter(QString::fromStdString(t_.lowCode + ".." + t_.highCode), &held));
            rangeHeld = std::min(rangeHeld, held);
            check(grid().model()->rowCount() >= screenRows_, "the range gives less than a screen");
            applyFilter(QString());
            equalCapi = std::min(equalCapi, partnerMs([&] {
                                     partner_.firstRows(where + "= " + mark(1), {t_.equalCode}, screenRows_);
                                 }));
            // The grid shows the matching rows in the table's own order, so the partner reads those.
            rangeCapi = std::min(rangeCapi, partnerMs([&] {
                                     partner_.firstRows(
                                         where + "BETWEEN " + mark(1) + " AND " + mark(2) + " ORDER BY id",
                                         {t_.lowCode, t_.highCode}, screenRows_);
                                 }));
        }
        action("mnuDataFilterRow").trigger();
        QTest::qWait(50);
        screenRows_ = visibleRows();
        report_("filter_first_screen_ms", equal + range, "ms");
        report_("filter_first_screen_capi_ms", equalCapi + rangeCapi, "ms");
        report_("filter_equal_first_screen_ms", equal, "ms");
        report_("filter_equal_first_screen_capi_ms", equalCapi, "ms");
        report_("filter_range_first_screen_ms", range, "ms");
        report_("filter_range_first_screen_capi_ms", rangeCapi, "ms");
        report_("filter_equal_rows_held_ms", equalHeld, "ms");
        report_("filter_range_rows_held_ms", rangeHeld, "ms");
    }

    // Edit > Find of a name near the end of the table, in the name column. The partner asks for the
    // first such row in the key's order, as the grid shows them: PostgreSQL's scans of a large
    // table start where the last one left off, so without an order it may find the row at once.
    void find() {
        auto* command = window_->findChild<QAction*>(QStringLiteral("mnuEditFind"));
        if (!command) {
            std::fprintf(stderr, "%s: the program has no Edit > Find; find_ms not measured\n",
                         t_.report.c_str());
            return;
        }
        const std::string text = "name " + t_.nearEnd;
        const std::string like = pg() ? " ILIKE " : " LIKE ";
        double program = 1e99, capi = 1e99;
        for (int round = 0; round < kRounds; ++round) {
            // From the first row each time, so every search runs as far.
            QTest::mouseClick(window_->VEXDC1->findChild<QToolButton*>(QStringLiteral("cmdFirst")),
                              Qt::LeftButton);
            untilFirstScreen(Clock::now(), grid());
            boxes_->answer(text);
            boxes_->answer("name");
            const auto start = Clock::now();
            command->trigger();
            program = std::min(program, untilFirstScreen(start, grid()));
            const QModelIndex at = grid().currentIndex();
            check(grid().model()->data(grid().model()->index(at.row(), 0)).toString().toStdString() ==
                      t_.nearEnd,
                  "Find did not reach the row");
            capi = std::min(capi, partnerMs([&] {
                                partner_.firstRows(std::string("SELECT * FROM ") + table() + " WHERE name" +
                                                       like + mark(1) + " ORDER BY id",
                                                   {"%" + text + "%"}, 1);
                            }));
        }
        report_("find_ms", program, "ms");
        report_("find_capi_ms", capi, "ms");
    }

    void query() {
        action("mnuDataRunSql").trigger();
        auto* editor = window_->findChild<query::frmQuery*>(QStringLiteral("frmQuery"));
        check(editor != nullptr, "no query window");
        QTest::qWait(50);
        const std::string sql = std::string("select * from ") + table() + " order by code";
        double program = 1e99, capi = 1e99, held = 1e99;
        for (int round = 0; round < kRounds; ++round) {
            editor->txtSql->setPlainText(QString::fromStdString(sql));
            const auto start = Clock::now();
            QTest::mouseClick(editor->cmdRun, Qt::LeftButton);
            double rows = 0;
            program = std::min(program, untilFirstScreen(start, grid(), &rows));
            held = std::min(held, rows);
            check(grid().model()->rowCount() >= screenRows_, "the query shows less than a screen");
            capi = std::min(capi, partnerMs([&] { partner_.firstRows(sql, {}, screenRows_); }));
        }
        editor->close();
        report_("query_first_screen_ms", program, "ms");
        report_("query_first_screen_capi_ms", capi, "ms");
        report_("query_rows_held_ms", held, "ms");
        // The table again, for the export.
        window_->tvTreeView->setCurrentIndex({});
        boxes_->answer(t_.name);
        window_->mnuTableData->trigger();
        untilFirstScreen(Clock::now(), grid());
    }

    void exportCsv() {
        const std::string base =
            (std::filesystem::temp_directory_path() / ("kv-bench-work-" + std::to_string(getpid()))).string();
        const std::string ours = base + ".csv", theirs = base + "-cli.csv";
        QTest::qWait(200);
        const double before = mb("VmRSS:");
        resetPeakRss();
        tabledata::installExportFileChooser([&](QWidget&, const QString&, const QString&) {
            return tabledata::ExportFile{QString::fromStdString(ours), tabledata::kCsvFiles};
        });
        boxes_->answer(",");
        const auto start = Clock::now();
        action("mnuFileExport").trigger();
        const double seconds = msSince(start) / 1000.0;
        const double peak = mb("VmHWM:");
        double cli = 0;
        {
            std::unique_ptr<QProcess> shell(partner_.exportCsv(theirs));
            cli = partnerMs([&] {
                      shell->start();
                      if (!shell->waitForFinished(-1) || shell->exitCode() != 0)
                          throw std::runtime_error("the shell's export failed: " +
                                                   shell->readAllStandardError().toStdString());
                  }) /
                  1000.0;
        }
        const auto size = [](const std::string& path) {
            return std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
        };
        std::fprintf(stderr, "%s: export %ju bytes, the shell's %ju\n", t_.report.c_str(),
                     static_cast<std::uintmax_t>(size(ours)), static_cast<std::uintmax_t>(size(theirs)));
        const bool written = size(ours) > size(theirs) / 2;
        std::filesystem::remove(ours);
        std::filesystem::remove(theirs);
        check(written, "the export wrote too little");
        report_("export_csv_s", seconds, "s");
        report_("export_csv_cli_s", cli, "s");
        report_("before_export_rss_mb", before, "MB", 1);
        report_("export_peak_rss_mb", peak, "MB", 1);
    }

    // The name column selected whole: every row read on the worker, one column of each written.
    void exportSelection() {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("kv-bench-work-" + std::to_string(getpid()) + "-selection.csv"))
                                     .string();
        grid().selectColumn(2);
        QTest::qWait(200);
        const double before = mb("VmRSS:");
        resetPeakRss();
        tabledata::installExportFileChooser([&](QWidget&, const QString&, const QString&) {
            return tabledata::ExportFile{QString::fromStdString(path), tabledata::kCsvFiles};
        });
        boxes_->answer(",");
        const auto start = Clock::now();
        action("mnuFileExportSelection").trigger();
        const double seconds = msSince(start) / 1000.0;
        const double peak = mb("VmHWM:");
        const bool written = std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
        std::filesystem::remove(path);
        tabledata::installExportFileChooser(nullptr);
        check(written, "the selection export wrote nothing");
        report_("export_selection_csv_s", seconds, "s");
        report_("before_export_selection_rss_mb", before, "MB", 1);
        report_("export_selection_peak_rss_mb", peak, "MB", 1);
    }

    const char* table() const { return pg() ? "work.big" : "big"; }
    bool pg() const { return t_.report == "work.postgres"; }
    std::string mark(int n) const { return pg() ? "$" + std::to_string(n) : "?" + std::to_string(n); }
    static void check(bool ok, const char* what) {
        if (!ok) throw std::runtime_error(what);
    }

    Table t_;
    Partner& partner_;
    bench::Reporter report_;
    std::shared_ptr<platform::ScriptedDialogs> boxes_ = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window_;
    bench::StallMeter meter_;
    qint64 longest_ = 0;
    qint64 phaseLongest_ = 0;
    int screenRows_ = 0;
};

void runSqlite(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(raw, "select max(id) from big", -1, &count, nullptr);
    const std::int64_t rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
    sqlite3_finalize(count);
    sqlite3_close(raw);
    if (rows < 100000) throw std::runtime_error("no work table in " + path);
    SqlitePartner partner(path);
    Work(Table{"work.sqlite", path, "/", "big", std::to_string(rows * 8 / 10), std::to_string(rows / 2),
               std::to_string(rows / 2 + rows / 1000), std::to_string(rows - 10)},
         partner)
        .run();
}

void runPg(const std::string& envFile) {
    const auto env = bench::readFixtureEnv(envFile, "pg_cluster.sh");
    PgPartner partner(env);
    const long rows = 1000000;
    const std::string marker = "work-1 " + std::to_string(rows);
    partner.exec("SET client_min_messages = warning");
    dbclient::postgres::PgResultPtr current(
        PQexec(partner.conn(), "SELECT obj_description(to_regclass('work.big'))"));
    if (PQresultStatus(current.get()) != PGRES_TUPLES_OK || marker != PQgetvalue(current.get(), 0, 0)) {
        std::fprintf(stderr, "work.postgres: making work.big\n");
        partner.exec("DROP SCHEMA IF EXISTS work CASCADE; CREATE SCHEMA work");
        partner.exec(
            "CREATE TABLE work.big (id bigint PRIMARY KEY, code bigint NOT NULL, name text NOT NULL, "
            "amount double precision, note text)");
        const std::string n = std::to_string(rows);
        partner.exec("INSERT INTO work.big SELECT g, (g::bigint * 7919) % " + n + " + 1, 'name ' || g, " +
                     "(g % 100000) / 100.0, upper(substr(md5(g::text), 1, 24)) FROM generate_series(1, " + n +
                     ") g");
        partner.exec("CREATE INDEX big_code ON work.big (code)");
        partner.exec("VACUUM ANALYZE work.big");
        partner.exec("COMMENT ON TABLE work.big IS '" + marker + "'");
    }
    const std::string uri = "postgresql://" + env.at("HOST") + ":" + env.at("PORT") + "/" + env.at("DBNAME");
    Work(Table{"work.postgres", uri, env.at("USER") + "/" + env.at("PASSWORD"), "work.big",
               std::to_string(rows * 8 / 10), std::to_string(rows / 2),
               std::to_string(rows / 2 + rows / 1000), std::to_string(rows - 10)},
         partner)
        .run();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dbclient::threaded::installWaiter(std::make_shared<EventLoopWaiter>());
    try {
        const std::string mode = argc > 2 ? argv[1] : "";
        if (mode == "--pg")
            runPg(argv[2]);
        else if (mode == "--sqlite")
            runSqlite(argv[2]);
        else
            throw std::runtime_error("usage: kv_bench_work --sqlite FILE | --pg FIXTURE_ENV");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
