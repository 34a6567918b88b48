// The grid's context menu on each backend, with the connection on a worker as in the program and
// without: a value saved to a file and loaded from one byte for byte (NUL bytes, non-ASCII text),
// a loaded value or NULL written as a typed edit is, the refusals of a view and of NOT NULL, the
// value's size and kind, the image viewer, Sort and Filter by This Value.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>

#include "dbclient/threaded/threaded_database.h"
#include "grid/data_control.h"
#include "grid/filter_header.h"
#include "grid/image_viewer.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tabledata/cell_commands.h"
#include "tabledata/row_commands.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/edit_backends.h"
#include "waiting/event_loop_waiter.h"

namespace {

using edittest::Kind;
using platform::ScriptedDialogs;

// Grid columns of table t; column 0 is the id that rowOf() searches. The text column of the view
// vv and of the table nn is at 1 as well.
constexpr int kTxt = 1;
constexpr int kBytes = 2;
constexpr int kN = 3;

// One run of the suite: a backend, and whether its connection is opened through ThreadedDatabase
// or used directly.
struct Setup {
    Kind kind;
    bool threaded;
};

std::string setupText(const Setup& setup) {
    return edittest::kindName(setup.kind) + (setup.threaded ? "_worker" : "_direct");
}
std::string setupName(const testing::TestParamInfo<Setup>& info) {
    return setupText(info.param);
}
// GoogleTest finds this by argument-dependent lookup when it prints a parameter. No code here
// calls it by name, hence maybe_unused.
[[maybe_unused]] void PrintTo(const Setup& setup, std::ostream* out) {
    *out << setupText(setup);
}

// The one red corner pixel on a plain ground lets the viewer test check decoded content as well as
// size.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The literal is split before the e because a hexadecimal escape takes in every hex digit that
// follows: \x9fe would be read as one escape. The text mixes UTF-8 characters of one, two and
// three bytes and ends in a newline, which must survive saving and loading too.
const std::string kText =
    "Gr\xc3\xbc\xc3\x9f"
    "e, \xe2\x82\xac 5 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac\n";

// Each test gets a backend of its own and a main window signed in to it. Tests change data through
// the backend as another user, act through the cell menu, then compare what the grid shows with
// what storedHex() or scalar() reads back.
class CellMenuTest : public ::testing::TestWithParam<Setup>, public testsupport::SignedInWindow {
  protected:
    CellMenuTest() : backend(edittest::makeBackend(GetParam().kind)) {
        // Stands in for the file dialog: it records the suggested name and answers with nextPath,
        // so a test sets nextPath before it chooses Save or Load. An empty nextPath is a cancelled
        // dialog. The function holds this, so the destructor has to replace it.
        tabledata::installValueFileChooser(
            [this](QWidget&, tabledata::FileChoice choice, const QString& suggested) {
                chosen.push_back(choice);
                this->suggested = suggested;
                return nextPath;
            });
        // Both branches leave an open connection in Module1::CurrentDatabase, which show() needs.
        // For the worker case open() is not called here but passed as a function for
        // ThreadedDatabase::connect to use.
        if (GetParam().threaded) {
            int code = 0;
            Module1::CurrentDatabase = dbclient::threaded::ThreadedDatabase::connect(
                std::make_shared<EventLoopWaiter>(), "Opening the test database",
                [b = backend.get()](int&) { return b->open(); }, code);
        } else {
            Module1::CurrentDatabase = backend->open();
        }
        show("");
        window->resize(1000, 700);
        // Keyboard focus and shortcuts depend on an active window, and the read-only test sends a
        // key to the grid.
        QApplication::setActiveWindow(window.get());
    }
    // The order matters. Members of this class are destroyed before the SignedInWindow base, so
    // without the explicit close() the backend would go while the window and its connection were
    // still open. Viewers are top-level windows and are deleted separately; the loop runs over a
    // list returned by value, which deleting a widget does not change.
    ~CellMenuTest() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("frmImageViewer")) delete top;
        close();
        tabledata::installValueFileChooser(nullptr);
    }

    Kind kind() const { return GetParam().kind; }
    std::string name(const std::string& table) const { return backend->name(table); }
    // SQL for bytes given in hexadecimal.
    std::string bytesSql(const QByteArray& bytes) const {
        // The bytes of "ab" become decode('6162', 'hex') for PostgreSQL and X'6162' for the other
        // two. Hexadecimal carries NUL and quote bytes through SQL text without escaping.
        const std::string hex = bytes.toHex().toStdString();
        return kind() == Kind::Postgres ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
    }
    // What the other user reads of row `id`'s column as hexadecimal bytes ("" for NULL).
    std::string storedHex(const std::string& column, int id) const {
        // Each expression yields lower-case digits, as QByteArray::toHex() does, so results
        // compare directly with hex(). Text is turned into UTF-8 bytes first on PostgreSQL and
        // MariaDB, which makes the comparison independent of the encoding the server stores it in.
        std::string of;
        switch (kind()) {
            case Kind::Sqlite:
                of = "lower(hex(CAST(" + column + " AS BLOB)))";
                break;
            case Kind::Postgres:
                of = column == "b" ? "encode(b, 'hex')" : "encode(convert_to(" + column + ", 'UTF8'), 'hex')";
                break;
            case Kind::MariaDb:
                of = column == "b" ? "LOWER(HEX(b))" : "LOWER(HEX(CONVERT(" + column + " USING utf8mb4)))";
                break;
        }
        const std::string condition = " WHERE id = " + std::to_string(id);
        // A separate query answers NULL with the word itself. An empty value gives an empty string
        // instead, and hex digits cannot spell NULL, so the three cases stay apart.
        if (backend->scalar("SELECT count(*) FROM " + name("t") + condition + " AND " + column +
                            " IS NULL") == "1")
            return "NULL";
        return backend->scalar("SELECT " + of + " FROM " + name("t") + condition);
    }
    static std::string hex(const std::string& raw) {
        return QByteArray::fromStdString(raw).toHex().toStdString();
    }

    // With no node current, Table Data asks for a name, so the answer is queued before the action
    // is triggered. It also expects that no message has been shown so far, which matters to a test
    // that opens a second table.
    void open(const std::string& table) {
        window->tvTreeView->setCurrentIndex({});
        dialogs->answer(name(table));
        window->mnuTableData->trigger();
        ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
        ASSERT_EQ(window->VEXDC1->BoundRecordSet(), Module1::CurrentRecordSet);
        QApplication::processEvents();
    }
    dbclient::RecordSet& records() { return *window->VEXDC1->BoundRecordSet(); }
    // Looks among the rows the model holds at this moment. Sorting, filtering and refreshing move
    // rows, so tests call it again instead of keeping a number across such a step.
    int rowOf(int id) {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, 0).data().toInt() == id) return row;
        ADD_FAILURE() << "no row " << id;
        return 0;
    }

    // Right-clicks the cell and gives the menu that opens.
    QMenu* menuAt(int row, int column) {
        // Scrolling comes first because visualRect() is in viewport coordinates and a cell out of
        // view has no usable position. The event goes to the viewport, where a real right click
        // lands. The menu has to open without blocking, since it is looked up after sendEvent()
        // returns.
        QTableView& grid = *window->DBGrid1;
        grid.scrollTo(model().index(row, column));
        const QPoint at = grid.visualRect(model().index(row, column)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &event);
        QMenu* shown = shownMenu();
        EXPECT_NE(shown, nullptr);
        return shown;
    }
    // Checks visibility because a menu already closed can remain a child of the grid until its
    // deferred deletion has run.
    QMenu* shownMenu() const {
        for (QMenu* menu : window->DBGrid1->findChildren<QMenu*>(QStringLiteral("cellMenu")))
            if (menu->isVisible()) return menu;
        return nullptr;
    }
    // Searches by object name, so the wording of an item can change without touching the tests;
    // gives null when the menu has no such item.
    static QAction* item(QMenu* menu, const char* objectName) {
        const QList<QAction*> actions = menu->actions();
        const auto found = std::find_if(actions.begin(), actions.end(), [&](QAction* action) {
            return action->objectName() == QLatin1String(objectName);
        });
        return found == actions.end() ? nullptr : *found;
    }
    // The first entry is the line that tells the kind and size of the value. value(0) gives null
    // for an empty menu, where front() would be undefined.
    static QString head(QMenu* menu) {
        return menu->actions().value(0) ? menu->actions().front()->text() : QString();
    }
    // Chooses an item as a click does: the menu goes, then the item runs.
    void choose(int row, int column, const char* objectName) {
        // Requires the item to be present and enabled, as a user could not click it otherwise.
        // processEvents() does not carry out deferred deletions, so they are sent explicitly at
        // the end, and a menu waiting to be deleted is gone before the next one opens.
        QMenu* menu = menuAt(row, column);
        ASSERT_NE(menu, nullptr);
        QAction* action = item(menu, objectName);
        ASSERT_NE(action, nullptr) << objectName;
        ASSERT_TRUE(action->isEnabled()) << objectName;
        menu->hide();
        action->trigger();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Whether the menu of the cell offers the item enabled.
    bool offers(int row, int column, const char* objectName) {
        // False covers three cases: no menu, no such item, and an item that is disabled. The menu
        // is closed again without running anything.
        QMenu* menu = menuAt(row, column);
        if (!menu) return false;
        QAction* action = item(menu, objectName);
        const bool enabled = action && action->isEnabled();
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return enabled;
    }
    QString file(const char* leaf) const { return QDir(dir.path()).filePath(QString::fromLatin1(leaf)); }
    // The marker for an unreadable file keeps it distinct from a file that was written but is
    // empty.
    static std::string contents(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : "<missing>";
    }
    static void put(const QString& path, const std::string& raw) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(raw.data(), static_cast<qint64>(raw.size()));
    }
    // Reads the edit mark through the row header's accessible description, which can be compared
    // as text where a painted pencil cannot.
    bool pencilOn(int row) {
        return model().headerData(row, Qt::Vertical, Qt::AccessibleDescriptionRole).toString() ==
               QLatin1String("edited, not written yet");
    }
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    std::string messages() const {
        std::string all;
        for (const std::string& message : dialogs->messages()) all += message + "\n";
        return all;
    }

    std::unique_ptr<edittest::EditBackend> backend;
    QTemporaryDir dir;
    QString nextPath;
    QString suggested;
    std::vector<tabledata::FileChoice> chosen;
};

TEST_P(CellMenuTest, ValuesAreSavedToFilesByteForByte) {
    // A PNG is sure to hold NUL bytes, and the check below confirms it: without them a save that
    // stopped at the first NUL would go unnoticed.
    const QByteArray png = pngOf(3, 2);
    ASSERT_TRUE(png.contains('\0'));
    backend->exec("UPDATE " + name("t") + " SET b = " + bytesSql(png) + ", txt = '" + kText +
                  "' WHERE id = 1");
    // The length is given because QByteArray would otherwise measure the literal up to its first
    // NUL and hold nothing.
    backend->exec("UPDATE " + name("t") + " SET b = " + bytesSql(QByteArray("\0\0\xff\0", 4)) +
                  " WHERE id = 2");
    open("t");
    const int one = rowOf(1);

    QMenu* menu = menuAt(one, kBytes);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(head(menu), QStringLiteral("BLOB, %1 bytes, PNG image").arg(png.size()));
    // The keys show beside the items.
    EXPECT_EQ(item(menu, "mnuEditCopy")->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(item(menu, "cellSaveValue")->shortcut().toString(), "Ctrl+Shift+S");
    EXPECT_EQ(item(menu, "cellLoadValue")->shortcut().toString(), "Ctrl+Shift+L");
    EXPECT_EQ(item(menu, "cellSetNull")->shortcut().toString(), "Ctrl+Shift+N");
    menu->close();
    // The menu key opens it on the current cell.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A keyboard request is sent to the grid itself and carries no useful position, so the menu
    // must take the current cell, set on the next line to the text "two" with its 3 bytes.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, {}, window->DBGrid1->mapToGlobal(QPoint()));
    window->DBGrid1->setCurrentIndex(model().index(rowOf(2), kTxt));
    QApplication::sendEvent(window->DBGrid1, &key);
    menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(head(menu), "Text, 3 bytes");
    menu->hide();
    item(menu, "mnuEditCopy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "two\r\n");  // a block of one row
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The suggested name is the column name with an extension that follows the content: b.png for
    // bytes recognised as an image, txt.txt for text, and b.bin for the four bytes below that are
    // neither.
    nextPath = file("picture.png");
    choose(one, kBytes, "cellSaveValue");
    EXPECT_EQ(suggested, "b.png");
    EXPECT_EQ(contents(nextPath), png.toStdString());

    nextPath = file("text.txt");
    choose(one, kTxt, "cellSaveValue");
    EXPECT_EQ(suggested, "txt.txt");
    EXPECT_EQ(hex(contents(nextPath)), hex(kText));

    nextPath = file("zeros.bin");
    choose(rowOf(2), kBytes, "cellSaveValue");
    EXPECT_EQ(suggested, "b.bin");
    EXPECT_EQ(hex(contents(nextPath)), "0000ff00");

    // An edit not written yet is what the cell holds, and what is saved.
    ASSERT_TRUE(model().setData(model().index(rowOf(3), kTxt), QStringLiteral("typed")));
    nextPath = file("typed.txt");
    choose(rowOf(3), kTxt, "cellSaveValue");
    EXPECT_EQ(contents(nextPath), "typed");

    // A NULL has no bytes; a cancelled choice writes nothing.
    EXPECT_FALSE(offers(rowOf(3), kBytes, "cellSaveValue"));
    nextPath.clear();
    choose(one, kTxt, "cellSaveValue");
    // The four are picture.png, text.txt, zeros.bin and typed.txt; a fifth would mean that the
    // cancelled save wrote something.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(messages(), "");
}

TEST_P(CellMenuTest, ALoadedFileIsAnEditWrittenAsTypingIs) {
    const QByteArray png = pngOf(4, 4);
    open("t");
    const int one = rowOf(1);
    put(file("in.png"), png.toStdString());
    nextPath = file("in.png");
    choose(one, kBytes, "cellLoadValue");
    ASSERT_EQ(messages(), "");
    // Shown and marked as an edit; nothing reaches the table before Update.
    EXPECT_TRUE(pencilOn(one));
    // The edit is looked up on the current record, so this also expects the right click to have
    // made row 1 current.
    EXPECT_TRUE(records().isEdited(records().currentRecord(), kBytes));
    EXPECT_EQ(storedHex("b", 1), "NULL");
    QMenu* menu = menuAt(one, kBytes);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(head(menu), QStringLiteral("BLOB, %1 bytes, PNG image").arg(png.size()));
    menu->close();
    press(window->CMD_upd);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(storedHex("b", 1), png.toHex().toStdString());
    EXPECT_FALSE(pencilOn(one));

    // Text, loaded into row 2 and written by leaving the row.
    put(file("in.txt"), kText);
    // No button is pressed this time: making a cell of row 3 current is what writes row 2.
    nextPath = file("in.txt");
    choose(rowOf(2), kTxt, "cellLoadValue");
    EXPECT_TRUE(pencilOn(rowOf(2)));
    window->DBGrid1->setCurrentIndex(model().index(rowOf(3), kTxt));
    QApplication::processEvents();
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(storedHex("txt", 2), hex(kText));

    // NUL bytes, into a cell holding bytes already; then a number as typed into n.
    const std::string zeros("\0a\0\0b\0", 6);
    // Six bytes, 00 61 00 00 62 00, with NULs at the start, in the middle and at the end. The
    // length given to the string above keeps them all.
    put(file("zeros.bin"), zeros);
    nextPath = file("zeros.bin");
    choose(rowOf(1), kBytes, "cellLoadValue");
    put(file("n.txt"), "17");
    // This second load goes to the same row before Update, so a single press has to write both
    // edits, the bytes in b and the number in n.
    nextPath = file("n.txt");
    choose(rowOf(1), kN, "cellLoadValue");
    press(window->CMD_upd);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(storedHex("b", 1), hex(zeros));
    EXPECT_EQ(backend->scalar("SELECT n FROM " + name("t") + " WHERE id = 1"), "17");

    // A file that cannot be read is said so, and nothing is edited.
    nextPath = file("missing.bin");
    // Nothing was put at this path, so opening the file fails; the message has to name the file.
    choose(rowOf(2), kBytes, "cellLoadValue");
    EXPECT_NE(messages().find("missing.bin"), std::string::npos) << messages();
    EXPECT_FALSE(pencilOn(rowOf(2)));
}

TEST_P(CellMenuTest, SetToNullIsWrittenAndRefusedWhereTheColumnCannotTakeIt) {
    open("t");
    choose(rowOf(2), kTxt, "cellSetNull");
    // The grid shows a NULL as this word, so the display alone could not tell it from typed text.
    // storedHex() settles it after Update by asking the server with IS NULL.
    EXPECT_EQ(model().index(rowOf(2), kTxt).data().toString(), "NULL");
    EXPECT_TRUE(pencilOn(rowOf(2)));
    EXPECT_EQ(storedHex("txt", 2), hex("two"));
    press(window->CMD_upd);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(storedHex("txt", 2), "NULL");
    // Nothing to set on a NULL.
    EXPECT_FALSE(offers(rowOf(2), kTxt, "cellSetNull"));

    // The server's refusal, from its own NOT NULL.
    switch (kind()) {
        case Kind::Sqlite:
            backend->exec(
                "CREATE TABLE nn (id integer PRIMARY KEY, v text NOT NULL); INSERT INTO nn VALUES (1, 'x');");
            break;
        case Kind::Postgres:
            // The table is created over the backend's own connection, so the user kolva is granted
            // rights on it; the refusal then comes from NOT NULL and not from a missing
            // permission.
            backend->exec(
                "CREATE TABLE kv_edits.nn (id integer PRIMARY KEY, v text NOT NULL);"
                "INSERT INTO kv_edits.nn VALUES (1, 'x'); GRANT ALL ON kv_edits.nn TO kolva;");
            break;
        case Kind::MariaDb:
            backend->exec(
                "CREATE TABLE kv_edits.nn (id INT PRIMARY KEY, v TEXT NOT NULL);"
                "INSERT INTO kv_edits.nn VALUES (1, 'x');");
            break;
    }
    open("nn");
    // The table has a single row, and column 1 is v. Setting NULL is accepted as an edit in the
    // grid, and the refusal comes only when Update sends it.
    choose(0, 1, "cellSetNull");
    EXPECT_TRUE(pencilOn(0));
    press(window->CMD_upd);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    std::string refusal = dialogs->messages().front();
    // Each server words and capitalises its refusal differently, so the text is lowered and
    // searched only for "null" and the column name. The unsigned char parameter matters: tolower()
    // is undefined for negative values, which bytes of non-ASCII text can be.
    std::transform(refusal.begin(), refusal.end(), refusal.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(refusal.find("null"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find('v'), std::string::npos) << refusal;
    EXPECT_EQ(backend->scalar("SELECT v FROM " + name("nn") + " WHERE id = 1"), "x");
    EXPECT_TRUE(pencilOn(0));  // the edit stays, for the user to change
}

TEST_P(CellMenuTest, ReadOnlyRowsOfferNoChangeAndRefuseTheKeys) {
    switch (kind()) {
        case Kind::Sqlite:
            backend->exec("CREATE VIEW vv AS SELECT id, txt FROM t");
            break;
        case Kind::Postgres:
            // All rights are granted on the view, so the record set has to be read-only because of
            // what it reads and not for want of permission.
            backend->exec(
                "CREATE VIEW kv_edits.vv AS SELECT id, txt FROM kv_edits.t; GRANT ALL ON kv_edits.vv TO "
                "kolva;");
            break;
        case Kind::MariaDb:
            backend->exec("CREATE VIEW kv_edits.vv AS SELECT id, txt FROM kv_edits.t");
            break;
    }
    open("vv");
    ASSERT_TRUE(records().isReadOnly());
    const int two = rowOf(2);
    EXPECT_FALSE(offers(two, 1, "cellLoadValue"));
    EXPECT_FALSE(offers(two, 1, "cellSetNull"));
    EXPECT_TRUE(offers(two, 1, "cellSaveValue"));
    window->DBGrid1->setFocus();
    window->DBGrid1->setCurrentIndex(model().index(two, 1));
    // Ctrl+Shift+N is the key of Set to NULL. A disabled menu item does not show what the key
    // does, so the key is tried too: it has to give a message and leave both the cell and the
    // table as they were.
    QTest::keyClick(window->DBGrid1, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_NE(messages().find("read-only"), std::string::npos) << messages();
    EXPECT_EQ(model().index(two, 1).data().toString(), "two");
    EXPECT_EQ(storedHex("txt", 2), hex("two"));
}

TEST_P(CellMenuTest, FilterByThisValueAndSortGoThroughTheFilterRowAndTheHeader) {
    open("t");
    auto* header = qobject_cast<FilterHeader*>(window->DBGrid1->horizontalHeader());
    ASSERT_NE(header, nullptr);
    RowViewControl* rows = tabledata::rowViewOf(*window);
    ASSERT_NE(rows, nullptr);

    // The value becomes the text of the column's filter box, with = in front for an exact match,
    // and the row count shows that the filter was applied.
    choose(rowOf(2), kTxt, "cellFilterByValue");
    EXPECT_TRUE(header->filterRowVisible());
    EXPECT_EQ(header->filterBox(kTxt)->text(), "=two");
    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(model().index(0, 0).data().toInt(), 2);

    // Empty text removes a column's filter, so all three rows are back before the next case.
    header->applyFilterText(kTxt, {});
    ASSERT_EQ(model().rowCount(), 3);
    // A NULL is filtered by the bare word, without the = that a value gets. Since every row
    // matches, the box is what shows that the filter is set.
    choose(rowOf(3), kBytes, "cellFilterByValue");  // b is NULL everywhere
    EXPECT_EQ(header->filterBox(kBytes)->text(), "NULL");
    EXPECT_EQ(model().rowCount(), 3);
    // The filter on b is still in place, so the single row left satisfies both: b is NULL and n is
    // 3.
    choose(rowOf(3), kN, "cellFilterByValue");
    EXPECT_EQ(header->filterBox(kN)->text(), "=3");
    ASSERT_EQ(model().rowCount(), 1);
    header->applyFilterText(kN, {});
    header->applyFilterText(kBytes, {});

    // As header clicks: ascending, descending.
    choose(0, kTxt, "cellSort");
    // The first Sort on a column is ascending and puts "one" on top; the same item again reverses
    // it and puts "two" there. The choice is checked in the row view and in the order of the rows.
    ASSERT_TRUE(rows->view().sort.has_value());
    EXPECT_EQ(rows->view().sort->column, kTxt);
    EXPECT_FALSE(rows->view().sort->descending);
    EXPECT_EQ(model().index(0, kTxt).data().toString(), "one");
    choose(0, kTxt, "cellSort");
    EXPECT_TRUE(rows->view().sort->descending);
    EXPECT_EQ(model().index(0, kTxt).data().toString(), "two");
    EXPECT_EQ(messages(), "");

    // Bytes are no text for a filter box.
    backend->exec("UPDATE " + name("t") + " SET b = " + bytesSql(QByteArray("ab")) + " WHERE id = 1");
    // The other user changed the row behind the grid's back, so it is read again before the menu
    // is asked. rowOf() then finds row 1 wherever the descending sort has put it.
    press(window->CMD_Ref);
    EXPECT_FALSE(offers(rowOf(1), kBytes, "cellFilterByValue"));
}

TEST_P(CellMenuTest, AnImageOpensInAViewerAtItsSize) {
    const QByteArray png = pngOf(5, 3);
    backend->exec("UPDATE " + name("t") + " SET b = " + bytesSql(png) + " WHERE id = 1");
    open("t");
    // Row 2 still has NULL in b, so there is no image to offer.
    EXPECT_FALSE(offers(rowOf(2), kBytes, "cellViewImage"));
    choose(rowOf(1), kBytes, "cellViewImage");
    ImageViewer* viewer = nullptr;
    // The viewer is a window of its own and not a child of the main window's grid, so it is
    // searched for among the top-level widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<ImageViewer*>(top); found && found->isVisible()) viewer = found;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->image().size(), QSize(5, 3));
    // Size alone would not prove that the stored bytes were decoded; the red corner set by pngOf()
    // does. The picture on the label has the same 5 by 3 size, so a small image is not enlarged.
    EXPECT_EQ(viewer->image().pixel(0, 0), qRgb(255, 0, 0));
    const auto* picture = viewer->findChild<QLabel*>(QStringLiteral("imagePicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(5, 3));
    EXPECT_EQ(messages(), "");
}

// Runs every test above on each of the three backends, both directly and on a worker. GoogleTest
// accepts only letters, digits and underscores in the names setupName() gives.
INSTANTIATE_TEST_SUITE_P(EveryBackend, CellMenuTest,
                         ::testing::Values(Setup{Kind::Sqlite, false}, Setup{Kind::Sqlite, true},
                                           Setup{Kind::Postgres, false}, Setup{Kind::Postgres, true},
                                           Setup{Kind::MariaDb, false}, Setup{Kind::MariaDb, true}),
                         setupName);

// Needs neither a database nor the main window, so it is a plain test outside the fixture.
TEST(ImageViewerTest, ALargeImageIsScaledDownToFitTheScreen) {
    QImage large(6000, 3000, QImage::Format_RGB32);
    large.fill(Qt::white);
    ImageViewer viewer(large, QStringLiteral("big"), nullptr);
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize shown = viewer.shownSize();
    EXPECT_LE(shown.width(), room.width());
    EXPECT_LE(shown.height(), room.height());
    // Without this check a viewer on a very large screen could pass unscaled. The ratio below has
    // a tolerance because sizes are whole pixels: 801 by 400 gives 2.0025, which still passes.
    EXPECT_LT(shown.width(), 6000);
    // The shape stays: twice as wide as high.
    EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(), 2.0, 0.01);
    EXPECT_EQ(viewer.findChild<QLabel*>(QStringLiteral("imagePicture"))->pixmap().size(), shown);
}

}  // namespace
