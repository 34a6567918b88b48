// A cell of 100 MB of bytes saved to a file, and a 100 MB file loaded into a cell and written by
// Update, as in the program (the real main window, the connection on its worker). For each step its
// time and the memory it took at its peak beyond what the process held before it, as a multiple of
// the value's size (goal: no copy for Save, at most two copies for Load).
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "dbclient/db_session.h"
#include "dbclient/threaded/waiter.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tabledata/cell_commands.h"
#include "tabledata/connect_commands.h"
#include "waiting/event_loop_waiter.h"

namespace {

using bench::Clock;
using bench::msSince;
const bench::Reporter report("cellfile");

constexpr std::size_t kMegabytes = 100;
constexpr std::size_t kBytes = kMegabytes * 1024 * 1024;

// t holds the bytes; u holds a NULL, alone, so that what Load takes is the loaded value's own (the
// window's rows are read again after an edit, and a large value beside it would count too).
std::string makeTable(const QTemporaryDir& dir) {
    const std::string path = dir.filePath(QStringLiteral("cell.db")).toStdString();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql =
        "create table t (id integer primary key, b blob);"
        "insert into t values (1, zeroblob(" +
        std::to_string(kBytes) +
        "));"
        "create table u (id integer primary key, b blob); insert into u values (1, NULL);";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// From here on the peak counts again from what the process holds now.
double resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return bench::statusMb("VmRSS:");
}

void taken(const std::string& step, Clock::time_point start, double before) {
    report(step + "_ms", msSince(start), "ms", 0);
    const double peak = bench::statusMb("VmHWM:") - before;
    report(step + "_memory_times_value", peak / static_cast<double>(kMegabytes), "x", 2);
}

struct Window {
    Window(const std::string& path, const std::string& table) {
        dbclient::threaded::installWaiter(std::make_shared<EventLoopWaiter>());
        platform::installDialogs(dialogs);
        Module1::CurrentDatabase =
            dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(path, "/", 0);
        window = std::make_unique<frmMain_2>();
        Module1::MainWindow = window.get();
        tabledata::connectCommands(*window);
        window->show();
        window->tvTreeView->setCurrentIndex({});
        dialogs->answer(table);
        window->mnuTableData->trigger();
        QApplication::processEvents();
    }
    ~Window() {
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        dbclient::threaded::installWaiter(nullptr);
    }
    void choose(int row) {
        const QModelIndex cell = window->VEXDC1->model()->index(row, 1);
        window->DBGrid1->setCurrentIndex(cell);
        QTRY_VERIFY(!cell.data(RecordSetModel::NotReadRole).toBool());
        QApplication::processEvents();
    }
    void failIfTold() const {
        for (const std::string& message : dialogs->messages()) std::fprintf(stderr, "%s\n", message.c_str());
        if (!dialogs->messages().empty()) std::exit(1);
    }

    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
};

void benchSave(const std::string& table, const QString& target) {
    Window shown(table, "t");
    shown.choose(0);
    tabledata::installValueFileChooser(
        [target](QWidget&, tabledata::FileChoice, const QString&) { return target; });
    const double before = resetPeak();
    const auto start = Clock::now();
    tabledata::SaveValueAs_Click(*shown.window);
    taken("save_100mb", start, before);
    shown.failIfTold();
    if (QFile(target).size() != static_cast<qint64>(kBytes)) std::exit(1);
}

void benchLoad(const std::string& table, const QString& source) {
    Window shown(table, "u");
    shown.choose(0);
    tabledata::installValueFileChooser(
        [source](QWidget&, tabledata::FileChoice, const QString&) { return source; });
    double before = resetPeak();
    auto start = Clock::now();
    tabledata::LoadValueFrom_Click(*shown.window);
    taken("load_100mb", start, before);
    shown.failIfTold();
    before = resetPeak();
    start = Clock::now();
    shown.window->CMD_upd->click();
    taken("update_100mb", start, before);
    shown.failIfTold();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QTemporaryDir dir;
    const std::string table = makeTable(dir);
    const QString file = dir.filePath(QStringLiteral("value.bin"));
    // Each in a process of its own, so that its peak memory is its own.
    bench::isolatedOrExit([&] { benchSave(table, file); });
    bench::isolatedOrExit([&] { benchLoad(table, file); });
    return 0;
}
