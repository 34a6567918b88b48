// Time to open the grid's editor on a cell of 2,000,000 characters (in lines, and as one line) and
// on 10 MB of bytes, to draw a screen of such cells, and from OK to the message box for database
// names of 34,000 characters and 1 MB. The goal is 100 ms for each. Then, as in the program (the
// connection on its worker), a 20 MB and a 100 MB cell opened in its editor with F2, typed into and
// written by Update: the time of each step, the longest the window's thread went unanswering in it,
// and the memory it took, as a multiple of the value's size (goal: 5).
#include <sqlite3.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <QTest>
#include "bench/support/bench_support.h"
#include "dbclient/db_session.h"
#include "dbclient/threaded/waiter.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "login/default_password.h"
#include "login/frmLogin_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "waiting/event_loop_waiter.h"

namespace {

using bench::Clock;
using bench::msSince;
const bench::Reporter report("edits");

std::string longText(std::size_t length, bool lines) {
    std::string text(length, 'x');
    // Newlines fall at 80, 161, 242 and so on, so each full line has 80 characters; a text of
    // 2,000,000 characters holds 24,691 newlines.
    if (lines)
        for (std::size_t i = 80; i < length; i += 81) text[i] = '\n';
    return text;
}

// One table whose rows hold a 2 MB text in lines, a 2 MB text of one line, and 10 MB of bytes.
std::string makeTable(const QTemporaryDir& dir) {
    const std::string path = dir.filePath(QStringLiteral("long.db")).toStdString();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "create table t (id integer primary key, v)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into t (v) values (?)", -1, &insert, nullptr);
    // The insertion order gives ids 1 to 3 and must match the metric names in benchEditor, which
    // go by row.
    for (const bool lines : {true, false}) {
        const std::string text = longText(2'000'000, lines);
        // SQLITE_TRANSIENT makes SQLite take its own copy, as text lasts only for this round.
        sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    // Stores 10,485,760 zero bytes without a buffer of that size here.
    sqlite3_bind_zeroblob(insert, 1, 10 * 1024 * 1024);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return path;
}

void benchEditor(const std::string& path) {
    auto database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(path, "/", 0);
    // Declared after database, so the form and its child widgets are destroyed before the
    // connection pointer is.
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* control = new DataControl(&form);
    auto* grid = new RecordGrid(&form);
    layout->addWidget(control);
    layout->addWidget(grid);
    grid->setModel(control->model());
    // Fixed sections keep the header from sizing rows to these huge contents.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    form.resize(900, 700);
    form.show();
    control->setBoundRecordSet(database->OpenRecordSet("select * from t", 0));
    // Showing and layout are handled here, before the clock starts.
    QApplication::processEvents();

    auto start = Clock::now();
    // repaint() draws before it returns; update() would only queue the drawing, and the time would
    // miss it.
    grid->viewport()->repaint();
    report("draw_long_cells", msSince(start), "ms");

    const char* const cases[] = {"open_editor_2m_lines", "open_editor_2m_one_line", "open_editor_10mb_bytes"};
    for (int row = 0; row < 3; ++row) {
        // Column 0 is id, column 1 the long value v.
        const QModelIndex cell = control->model()->index(row, 1);
        grid->setCurrentIndex(cell);
        QApplication::processEvents();
        // The change of cell above is left out; the time covers opening the editor and its first
        // drawing.
        start = Clock::now();
        grid->edit(cell);
        QWidget* editor = grid->viewport()->findChild<QWidget*>("cellEditor");
        if (editor) editor->repaint();
        report(cases[row], msSince(start), "ms");
        if (editor) {
            emit grid->itemDelegate()->closeEditor(editor);
            // Runs the editor's posted deletion now, or the next round's findChild could return
            // the old editor.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// One row holding `megabytes` MB of text in lines of 80 characters.
std::string makeLongCell(const QTemporaryDir& dir, std::size_t megabytes) {
    const std::string path = dir.filePath(QStringLiteral("cell.db")).toStdString();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "create table t (id integer primary key, v text)", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into t (v) values (?)", -1, &insert, nullptr);
    const std::string text = longText(megabytes * 1000 * 1000, true);
    sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return path;
}

// The longest the window's thread went without coming back to its event loop: a timer meant to
// run every millisecond that does not is a window that does not answer.
class StallMeter {
  public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(1);
        restart();
    }
    void restart() {
        longest_ = 0;
        last_ = Clock::now();
    }
    // Lets the timer run once more, so that a stall still going on is counted.
    double longestMs() {
        QTest::qWait(20);
        return longest_;
    }

  private:
    void tick() {
        const auto now = Clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

void benchTypeAndUpdate(std::size_t megabytes) {
    const QTemporaryDir dir;
    const std::string path = makeLongCell(dir, megabytes);
    dbclient::threaded::installWaiter(std::make_shared<EventLoopWaiter>());
    auto database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(path, "/", 0);
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* control = new DataControl(&form);
    auto* grid = new RecordGrid(&form);
    layout->addWidget(control);
    layout->addWidget(grid);
    grid->setModel(control->model());
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    form.resize(900, 700);
    form.show();
    auto records = database->OpenRecordSet("select * from t", 0);
    control->setBoundRecordSet(records);
    const QModelIndex cell = control->model()->index(0, 1);
    QTRY_VERIFY(!cell.data(RecordSetModel::NotReadRole).toBool());
    grid->setCurrentIndex(cell);
    QApplication::processEvents();
    const double before = bench::statusMb("VmRSS:");
    const std::string size = std::to_string(megabytes) + "mb";

    StallMeter stalls;
    auto start = Clock::now();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = grid->viewport()->findChild<QWidget*>("cellEditor");
    if (!editor) return;
    editor->repaint();
    report("open_editor_" + size, msSince(start), "ms");
    report("open_editor_stall_" + size, stalls.longestMs(), "ms");
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "!");

    stalls.restart();
    start = Clock::now();
    // As a command pressed with the editor open does: the editor's value first, then the write.
    grid->commitOpenEditor();
    records->Update();
    report("take_and_update_" + size, msSince(start), "ms");
    report("take_and_update_stall_" + size, stalls.longestMs(), "ms");
    const double taken = bench::peakRssMb() - before;
    report("memory_" + size, taken, "MB", 0);
    report("memory_" + size + "_times_value", taken / static_cast<double>(megabytes), "x", 1);
    dbclient::threaded::installWaiter(nullptr);
}

class NoPassword : public login::DefaultPassword {
  public:
    // Answers with an empty password from the event loop, not from inside fetch; done is not
    // called if context is gone by then.
    void fetch(QObject* context, std::function<void(const QString&)> done) override {
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
    }
};

void benchLogin() {
    login::installDefaultPassword(std::make_shared<NoPassword>());
    platform::installDialogs(platform::qtDialogs());
    const struct {
        const char* metric;
        QString name;
    } cases[] = {
        {"login_answer_34000_chars", QString(34'000, QLatin1Char('n'))},
        {"login_answer_1mb_path", QStringLiteral("/tmp/") + QString(1 << 20, QLatin1Char('p'))},
        {"login_answer_1mb_uri", QStringLiteral("file:") + QString(1 << 20, QLatin1Char('u'))},
        {"login_answer_1mb_postgres_uri",
         QStringLiteral("postgresql://") + QString(1 << 20, QLatin1Char('h'))},
        {"login_answer_1mb_postgres_keywords", QStringLiteral("host=") + QString(1 << 20, QLatin1Char('k'))},
        {"login_answer_1mb_mariadb_uri", QStringLiteral("mariadb://") + QString(1 << 20, QLatin1Char('m'))},
    };
    for (const auto& c : cases) {
        frmLogin_2 dialog;
        dialog.show();
        QApplication::processEvents();
        dialog.txtDbname->setText(c.name);
        // Stays -1 in the report if no message box appears.
        double answered = -1;
        int width = 0;
        Clock::time_point start;
        QTimer poll;
        // An interval of 0 fires whenever an event loop is idle, which includes the loop a message
        // box runs inside cmdOK_Click. Closing the box there lets the click return.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Only the first box sets the time; width comes from the last one seen.
                if (answered < 0) answered = msSince(start);
                width = box->width();
                box->accept();
            }
        });
        poll.start(0);
        start = Clock::now();
        dialog.cmdOK_Click();
        report(c.metric, answered, "ms");
        report(std::string(c.metric) + "_box_width", width, "px", 0);
    }
    // Drops any session a login left behind while the QApplication still exists.
    Module1::CurrentSession.reset();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--cell") {
        benchTypeAndUpdate(std::stoul(argv[2]));
        return 0;
    }
    const QTemporaryDir dir;
    benchEditor(makeTable(dir));
    benchLogin();
    // Each in a process of its own, so that its peak memory is its own. Started afresh, not forked:
    // a forked child waits for ever on the painting threads its parent had.
    for (const char* megabytes : {"20", "100"})
        if (QProcess::execute(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--cell"), QString::fromLatin1(megabytes)}) != 0)
            return 1;
    return 0;
}
