// How long the window goes without answering while it works with a database, on the real main
// window (offscreen) with every call on the connection's worker thread.
//   kv_bench_responsive --pg FIXTURE_ENV [ROWS]      (the fixture.env of tests/fixtures/pg_cluster.sh)
//   kv_bench_responsive --sqlite WIDE_FILE [ROWS]    (the wide schema of kv_bench_make_wide_sqlite)
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "state/shared_state.h"
#include "bench/metadata_pg/pg_wide_schema.h"
#include "bench/support/bench_support.h"
#include "dbclient/postgres/pg_handles.h"
#include "dbclient/threaded/waiter.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "stall_meter.h"
#include "tabledata/connect_commands.h"
#include "tests/support/proxy/turn_proxy.h"
#include "waiting/event_loop_waiter.h"

namespace {

using bench::Clock;
using bench::msSince;

// Waits by running the event loop, so timers, repaints and queued results are still handled; a
// plain sleep would freeze the window being measured.
void settle(int ms = 100) {
    QTest::qWait(ms);
}

QLabel* caption(frmMain_2& window) {
    return window.VEXDC1->findChild<QLabel*>(QStringLiteral("lblCaption"));
}

// The walk a user makes: sign in, the tree of the wide schema, a large table, its last row, an
// edit written and committed. Each step's longest stall, and the walk's.
class Walk {
  public:
    // A proxy turns this into a counting walk: steps report round trips instead of times. The walk
    // doesn't own the proxy, which must outlive it.
    Walk(std::string name, std::string databaseName, std::string connectString, std::string schema,
         std::string table, testsupport::TurnProxy* proxy = nullptr)
        : report_(std::move(name)),
          proxy_(proxy),
          databaseName_(std::move(databaseName)),
          connectString_(std::move(connectString)),
          schema_(std::move(schema)),
          table_(std::move(table)) {
        platform::installDialogs(boxes_);
    }

    // Each step builds on what the last one left: the session, then the tree, then the open table.
    // It also creates the window, so it must come before updateWhileLocked and cancelLongQuery.
    void run() {
        step("sign_in", [&] {
            Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
            Module1::CurrentDatabase = Module1::CurrentSession->Connect(databaseName_, connectString_, 0);
        });
        // Built between two steps, so the cost of making and showing the window is in no step's
        // time.
        window_ = std::make_unique<frmMain_2>();
        Module1::MainWindow = window_.get();
        tabledata::connectCommands(*window_);
        window_->resize(1000, 700);
        window_->show();
        step("tree", [&] {
            Module1::SchemaObjectName = schema_;
            Module1::LoadSchemaTree();
        });
        // The answer is set before the trigger because trigger() runs the command before it
        // returns, leaving no later moment to give it.
        step("open", [&] {
            window_->tvTreeView->setCurrentIndex({});
            boxes_->answer(table_);
            window_->mnuTableData->trigger();
        });
        step("last_row", [&] {
            QTest::mouseClick(window_->VEXDC1->findChild<QToolButton*>(QStringLiteral("cmdLast")),
                              Qt::LeftButton);
            // Polls while the caption still ends in "+", at most 3000 waits of 10 ms, about 30 s.
            // When that runs out the step ends without an error.
            for (int i = 0; i < 3000 && caption(*window_)->text().endsWith(QLatin1Char('+')); ++i) settle(10);
        });
        step("update_commit", [&] {
            QTest::mouseClick(window_->CMD_Sub, Qt::LeftButton);
            RecordSetModel* model = window_->VEXDC1->model();
            // A negative current row falls back to row 0. Column 1 is "name" in the big table,
            // whose columns are id, name, note.
            const int row = std::max(0, model->currentRow());
            model->setData(model->index(row, 1), QStringLiteral("edited"));
            QTest::mouseClick(window_->CMD_upd, Qt::LeftButton);
            QTest::mouseClick(window_->Cmd_Cmt, Qt::LeftButton);
        });
        // A counting walk leaves longest_ and total_ at 0, so there is nothing to report.
        // Otherwise total_ is the sum of the steps alone, without the settling between them.
        if (!proxy_) {
            report_("max_ui_stall_ms", static_cast<double>(longest_), "ms", 0);
            report_("walk_s", total_ / 1000.0, "s");
        }
        for (const std::string& message : boxes_->messages())
            std::fprintf(stderr, "box: %s\n", message.c_str());
    }

    // A step the user takes while another program holds the write lock for 2 s (SQLite).
    void updateWhileLocked(const std::string& path) {
        QProcess other;
        other.setProgram(QStringLiteral("sqlite3"));
        other.setArguments({QStringLiteral("-batch"), QString::fromStdString(path)});
        other.start();
        if (!other.waitForStarted(10000)) throw std::runtime_error("the sqlite3 shell is needed");
        // "begin immediate" takes the write lock at once, and the update sets a name to itself.
        // QProcess sends buffered input from the event loop, so the settle below both delivers
        // this line and gives the shell time to take the lock.
        other.write("begin immediate; update big set name = name where id = 1;\n");
        settle(300);
        // Fires only if the event loop runs while the step waits for the lock. With `other` as
        // context, the timer can't reach a destroyed process.
        QTimer::singleShot(2000, &other, [&] { other.write("rollback;\n"); });
        step("update_locked", [&] {
            RecordSetModel* model = window_->VEXDC1->model();
            const int row = std::max(0, model->currentRow());
            model->setData(model->index(row, 1), QStringLiteral("edited again"));
            QTest::mouseClick(window_->CMD_upd, Qt::LeftButton);
        });
        other.closeWriteChannel();
        other.waitForFinished(5000);
        // longest_ is a running maximum, so this figure covers the steps of run() as well as the
        // locked update.
        report_("max_ui_stall_ms_with_lock", static_cast<double>(longest_), "ms", 0);
    }

    // From Cancel to the window idle again, while the server works on a query of 30 s.
    void cancelLongQuery(const std::string& slowView) {
        // Stays -1, and is reported so, when no visible progress window was found to cancel.
        double cancelMs = -1;
        Clock::time_point pressed{};
        QTimer watch;
        watch.setInterval(5);
        // The trigger below returns only when the command is over, so Cancel has to be pressed
        // from a timer running in the event loop meanwhile. It looks every 5 ms; a `pressed` still
        // at its zero value means not yet clicked, which limits it to one click.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmProgress") && w->isVisible() &&
                    pressed == Clock::time_point{}) {
                    // Taken before the click, so the handling of the click counts too, and a
                    // nested tick already sees it set.
                    pressed = Clock::now();
                    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                                      Qt::LeftButton);
                }
        });
        watch.start();
        window_->tvTreeView->setCurrentIndex({});
        boxes_->answer(slowView);
        window_->mnuTableData->trigger();
        if (pressed != Clock::time_point{}) cancelMs = msSince(pressed);
        watch.stop();
        report_("cancel_ms", cancelMs, "ms", 0);
    }

    // The global pointer is cleared before the window it points to is destroyed. Then the record
    // set, the database and the session go, each before the one it came from. No step may run
    // afterwards.
    void close() {
        Module1::MainWindow = nullptr;
        window_.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
    }

  private:
    // Time and round trips are read as soon as the body returns, but the stall only after
    // settling. A stall in work the body left queued is therefore counted, while the 100 ms of
    // settling is not in the step's time.
    template <typename F>
    void step(const char* name, F&& body) {
        if (proxy_) proxy_->resetTurns();
        const auto start = Clock::now();
        meter_.reset();
        body();
        const double ms = msSince(start);
        if (proxy_) report_(std::string(name) + "_round_trips", static_cast<double>(proxy_->turns()), "", 0);
        settle();
        steps_[name] = ms;
        // The counting run's times are the proxy's as much as the program's.
        if (proxy_) return;
        total_ += ms;
        longest_ = std::max(longest_, meter_.longestMs());
        report_(std::string(name) + "_stall_ms", static_cast<double>(meter_.longestMs()), "ms", 0);
        report_(std::string(name) + "_ms", ms, "ms", 0);
    }

  public:
    // Milliseconds of a finished step, or -1 if it never ran.
    double stepMs(const std::string& name) const { return steps_.count(name) ? steps_.at(name) : -1; }

  private:
    std::map<std::string, double> steps_;

    bench::Reporter report_;
    testsupport::TurnProxy* proxy_;
    std::string databaseName_, connectString_, schema_, table_;
    std::shared_ptr<platform::ScriptedDialogs> boxes_ = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window_;
    bench::StallMeter meter_;
    qint64 longest_ = 0;
    double total_ = 0;
};

// Accepts statements with or without rows. For several statements in one string PQexec returns the
// last result, or the error that stopped it.
void exec(PGconn* conn, const std::string& sql) {
    dbclient::postgres::PgResultPtr result(PQexec(conn, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql.substr(0, 60) + ": " + PQresultErrorMessage(result.get()));
}

void runPg(const std::string& envFile, long rows) {
    const auto env = bench::readFixtureEnv(envFile, "pg_cluster.sh");
    const std::string where =
        "host=" + env.at("HOST") + " port=" + env.at("PORT") + " dbname=" + env.at("DBNAME");
    dbclient::postgres::PgConnPtr conn(
        PQconnectdb((where + " user=" + env.at("USER") + " password=" + env.at("PASSWORD")).c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
    exec(conn.get(), "SET client_min_messages = warning");
    bench::ensureWideSchema(conn.get(), "wide", {});
    const std::string marker = "responsive-1 " + std::to_string(rows);
    // If the table is missing, the regclass cast fails and the status test short-circuits before
    // any field is read. A table without a comment gives NULL, read as "", which doesn't match the
    // marker either.
    dbclient::postgres::PgResultPtr current(
        PQexec(conn.get(), "SELECT obj_description('responsive.big'::regclass)"));
    if (PQresultStatus(current.get()) != PGRES_TUPLES_OK || marker != PQgetvalue(current.get(), 0, 0)) {
        exec(conn.get(), "DROP SCHEMA IF EXISTS responsive CASCADE; CREATE SCHEMA responsive");
        exec(conn.get(),
             "CREATE TABLE responsive.big (id bigint PRIMARY KEY, name text NOT NULL, note text)");
        exec(conn.get(),
             "INSERT INTO responsive.big SELECT g, 'name ' || g, md5(g::text) FROM generate_series(1, " +
                 std::to_string(rows) + ") g");
        // Sent by itself, because several statements in one string run as one transaction and
        // VACUUM refuses to run inside one.
        exec(conn.get(), "VACUUM ANALYZE responsive.big");
        // Written last, so a build that broke off has no marker and is redone next time. Changing
        // the row count changes the marker; changing the columns needs a new marker prefix.
        exec(conn.get(), "COMMENT ON TABLE responsive.big IS '" + marker + "'");
    }
    exec(conn.get(), "CREATE OR REPLACE VIEW responsive.slow AS SELECT 1 AS s FROM pg_sleep(30)");
    const std::string signIn = env.at("USER") + "/" + env.at("PASSWORD");
    const auto uri = [&](int port) {
        return "postgresql://" + env.at("HOST") + ":" + std::to_string(port) + "/" + env.at("DBNAME");
    };
    {
        Walk walk("responsive.pg", uri(std::stoi(env.at("PORT"))), signIn, "wide", "responsive.big");
        walk.run();
        walk.cancelLongQuery("responsive.slow");
        walk.close();
    }
    {
        // Round trips, counted by a proxy that adds no delay.
        testsupport::TurnProxy proxy(env.at("HOST"), std::stoi(env.at("PORT")), std::chrono::milliseconds(0));
        // Shares the report name with the direct walk, but the metrics don't collide: this one
        // reports only names ending in _round_trips.
        Walk walk("responsive.pg", uri(proxy.port()), signIn, "wide", "responsive.big", &proxy);
        walk.run();
        walk.close();
    }
    {
        // The same walk over a link that holds each direction back by 20 ms.
        testsupport::TurnProxy proxy(env.at("HOST"), std::stoi(env.at("PORT")),
                                     std::chrono::milliseconds(20));
        // The proxy isn't handed to the walk, so steps are timed, not counted. 20 ms each way
        // makes the 40 ms round trip in the name.
        Walk walk("responsive.pg40ms", uri(proxy.port()), signIn, "wide", "responsive.big");
        walk.run();
        bench::report("responsive.pg40ms", "tree_s", walk.stepMs("tree") / 1000.0, "s");
        bench::report("responsive.pg40ms", "open_s", walk.stepMs("open") / 1000.0, "s");
        walk.close();
    }
}

void runSqlite(const std::string& wideFile, long rows) {
    // A copy, so the big table and the edits stay out of the cached file.
    const std::string path = (std::filesystem::temp_directory_path() / "kv-bench-responsive.db").string();
    std::filesystem::copy_file(wideFile, path, std::filesystem::copy_options::overwrite_existing);
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    // The recursion starts at 1 and adds n + 1 while n is below `rows`, so 3 gives ids 1, 2, 3.
    // Even 0 gives one row, so id 1, which updateWhileLocked uses, exists.
    const std::string sql =
        "create table big (id integer primary key, name text not null, note text);"
        "with recursive g(n) as (select 1 union all select n + 1 from g where n < " +
        std::to_string(rows) + ") insert into big select n, 'name ' || n, hex(randomblob(16)) from g;";
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
    sqlite3_free(error);
    // Closed before the walk, so this connection can't hold a lock on the file the walk edits.
    sqlite3_close(raw);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot make the big table");
    Walk walk("responsive.sqlite", path, "/", "main", "big");
    walk.run();
    walk.updateWhileLocked(path);
    walk.close();
    // Reached only on success; a copy left by a failed run is overwritten by the next.
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dbclient::threaded::installWaiter(std::make_shared<EventLoopWaiter>());
    try {
        // The mode stays empty unless a file argument follows it, so argv[2] exists in both
        // branches below.
        const std::string mode = argc > 2 ? argv[1] : "";
        const long rows = argc > 3 ? std::atol(argv[3]) : 10000000;
        // Without ROWS, PostgreSQL gets 10,000,000 rows and SQLite 1,000,000.
        if (mode == "--pg")
            runPg(argv[2], rows);
        else if (mode == "--sqlite")
            runSqlite(argv[2], argc > 3 ? rows : 1000000);
        else
            throw std::runtime_error(
                "usage: kv_bench_responsive --pg FIXTURE_ENV | --sqlite WIDE_FILE [ROWS]");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
