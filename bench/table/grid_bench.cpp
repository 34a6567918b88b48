// Peak memory and time of the grid (the view DBGrid1 is, with its data control) over a large
// SQLite table on the offscreen platform: the first screen, the jump to the last row, and a scroll
// through every row in screen steps. Each run gets a process of its own.
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "bench/table/table_generator.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_record_set.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"

namespace {

using bench::Clock;
using bench::isolated;
using bench::msSince;
using bench::statusMb;
const bench::Reporter report("table.grid");

// The grid as the main window sets it up, bound to the table, shown at a usual size.
struct Grid {
    explicit Grid(const std::string& path) {
        auto db = std::dynamic_pointer_cast<dbclient::sqlite::SqliteDatabase>(
            dbclient::sqlite::open(path, dbclient::DatabaseKind::SqlitePath));
        auto* layout = new QVBoxLayout(&form);
        control = new DataControl(&form);
        grid = new RecordGrid(&form);
        layout->addWidget(control);
        layout->addWidget(grid);
        grid->setModel(control->model());
        grid->setWordWrap(false);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        QObject::connect(control, &DataControl::currentRowChanged, grid, [this](int row) {
            const QModelIndex target = grid->model()->index(row, std::max(0, grid->currentIndex().column()));
            grid->setCurrentIndex(target);
            grid->scrollTo(target);
        });
        form.resize(900, 700);
        form.show();
        control->setBoundRecordSet(dbclient::sqlite::openRecordSet(db, "select * from \"big\""));
        QApplication::processEvents();
    }
    void press(const char* name) { control->findChild<QToolButton*>(QString::fromLatin1(name))->click(); }

    QWidget form;
    DataControl* control = nullptr;
    RecordGrid* grid = nullptr;
};

void firstScreen(const std::string& path) {
    const auto start = Clock::now();
    Grid grid(path);
    report("first_screen_ms", msSince(start), "ms");
    report("peak_rss_first_screen_mb", statusMb("VmHWM:"), "MB");
}

void lastRow(const std::string& path) {
    Grid grid(path);
    const auto start = Clock::now();
    grid.press("cmdLast");
    QApplication::processEvents();
    report("last_row_ms", msSince(start), "ms");
    report("last_row_bar_maximum", grid.grid->recordScrollBar()->maximum(), "rows");
    report("model_rows_at_last", grid.control->model()->rowCount(), "rows");
    report("peak_rss_last_row_mb", statusMb("VmHWM:"), "MB");
}

void scrollAll(const std::string& path) {
    Grid grid(path);
    QScrollBar* bar = grid.grid->recordScrollBar();
    const auto start = Clock::now();
    std::int64_t steps = 0;
    int bottomHits = 0;
    // Before the count the bar ends at the rows read so far; it grows as the grid reads on.
    while (bottomHits < 2) {
        const int before = bar->value();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ++steps;
        if (steps % 64 == 0) grid.grid->viewport()->repaint();
        bottomHits = bar->value() == before ? bottomHits + 1 : 0;
    }
    grid.grid->viewport()->repaint();
    report("scroll_all_s", msSince(start) / 1000.0, "s");
    report("scroll_steps", static_cast<double>(steps), "screens");
    report("scroll_last_top_row", bar->value() + 1, "row");
    report("model_rows_after_scroll", grid.control->model()->rowCount(), "rows");
    report("header_sections_after_scroll", grid.grid->verticalHeader()->count(), "sections");
    report("peak_rss_scroll_all_mb", statusMb("VmHWM:"), "MB");
    report("rss_after_scroll_mb", statusMb("VmRSS:"), "MB");
}

int run(int argc, char** argv, const std::function<void(const std::string&)>& work, const std::string& path) {
    QApplication app(argc, argv);
    work(path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t rows = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    isolated([&] { tablebench::cachedTable(rows); });
    const std::string path = tablebench::cachedTable(rows);
    report("rows", static_cast<double>(rows), "rows");
    using Work = void (*)(const std::string&);
    for (const Work work : {Work{&firstScreen}, Work{&lastRow}, Work{&scrollAll}})
        isolated([&] { run(argc, argv, work, path); });
    return 0;
}
