/*
 * Puts Open Database, Open File and a recent-databases submenu into the window's File menu, and
 * installs an event filter that picks up dropped files. Menu clicks, recent entries and drops all
 * end in the functions of opening/open_database.h, which do the actual switching. The submenu is
 * rebuilt from the stored list when connected and again before each showing.
 */
#include "opening/connect_commands.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include "login/recent_databases.h"
#include "mainwindow/frmMain_2.h"
#include "opening/open_database.h"

namespace opening {

namespace {

// An empty result means the drag is not one to handle: no URLs, more than one, or a URL that is
// not a local file.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}

// A file dropped anywhere on the window opens as File > Open File… would open it.
class DropOpener : public QObject {
  public:
    // The window is the filter's parent and deletes it, so the reference held here needs no
    // separate cleanup.
    explicit DropOpener(frmMain_2& window) : QObject(&window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Returning false leaves the event to the window's ordinary handling.
            if (droppedFile(drag->mimeData()).isEmpty()) return false;
            drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = droppedFile(drop->mimeData());
            if (path.isEmpty()) return false;
            drop->acceptProposedAction();
            // The program that dragged waits for the drop to end; the opening and its boxes come after.
            QTimer::singleShot(0, &window_, [this, path] { openFile(window_, path); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    frmMain_2& window_;
};

void fillRecent(frmMain_2& window, QMenu* menu) {
    menu->clear();
    const std::vector<login::RecentDatabase> entries = login::recentDatabases();
    int number = 0;
    for (const login::RecentDatabase& entry : entries) {
        ++number;
        // The digit after & is the access key: entries 1 to 9 get their own number, the tenth gets
        // 0, and an eleventh would share 1 with the first.
        QString text = QStringLiteral("&%1 %2").arg(number % 10).arg(entry.database);
        if (!entry.userName.isEmpty()) text += QStringLiteral(" (%1)").arg(entry.userName);
        QAction* item = menu->addAction(text);
        item->setObjectName(QStringLiteral("mnuFileRecent(%1)").arg(number - 1));
        // The entry is captured by value because the list it comes from is gone once this function
        // returns.
        QObject::connect(item, &QAction::triggered, &window, [&window, entry] { openRecent(window, entry); });
    }
    if (entries.empty()) menu->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

}  // namespace

void connectCommands(frmMain_2& window) {
    QMenu* file = window.mnuFile;
    QAction* close = window.mnuFileClose;

    auto* openDatabase = new QAction(QStringLiteral("Open &Database..."), file);
    openDatabase->setObjectName(QStringLiteral("mnuFileOpenDatabase"));
    openDatabase->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    auto* openFileItem = new QAction(QStringLiteral("Open &File..."), file);
    openFileItem->setObjectName(QStringLiteral("mnuFileOpenFile"));
    auto* recent = new QMenu(QStringLiteral("&Recent Databases"), file);
    recent->setObjectName(QStringLiteral("mnuFileRecent"));
    recent->setAccessibleName(QStringLiteral("Recent Databases"));

    // Each insertion goes directly before Close, so the order of these calls is the order in the
    // menu.
    file->insertAction(close, openDatabase);
    file->insertAction(close, openFileItem);
    file->insertMenu(close, recent);
    fillRecent(window, recent);

    QObject::connect(openDatabase, &QAction::triggered, &window, [&window] { OpenDatabase_Click(window); });
    QObject::connect(openFileItem, &QAction::triggered, &window, [&window] { OpenFile_Click(window); });
    QObject::connect(recent, &QMenu::aboutToShow, &window, [&window, recent] { fillRecent(window, recent); });

    // Qt sends drag and drop events only to widgets that accept drops; without this the filter
    // would see none.
    window.setAcceptDrops(true);
    window.installEventFilter(new DropOpener(window));
}

}  // namespace opening
