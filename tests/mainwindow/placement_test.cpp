// The saved window placement and closing, with a real settings file and real windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QScreen>
#include <functional>

#include "mainwindow/placement_text.h"
#include "platform/dialogs.h"
#include "platform/open_windows.h"
#include "tests/mainwindow/shown_window.h"

namespace {

using testsupport::px;
using testsupport::pxY;

// The order left, top, width, height is shared by stored(), seed(), kDefaults and textsOf(), which
// match texts to keys by position alone.
const char* const kKeys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
// What a window opened at the defaults and never moved saves.
const QStringList kDefaults{"1000", "1000", "6500", "6500"};

// The texts a closing must store for an outer rectangle in pixels.
QStringList textsOf(const QRect& outer) {
    // The measured pixels go back to twips and through the program's own placementText, in single
    // precision, so the expected text has the same form as a saved one.
    const double values[] = {platform::toTwipsX(outer.x()), platform::toTwipsY(outer.y()),
                             platform::toTwipsX(outer.width()), platform::toTwipsY(outer.height())};
    QStringList texts;
    for (const double v : values)
        texts << QString::fromStdString(mainwindow::placementText(static_cast<float>(v)));
    return texts;
}

// Takes twips and rounds each to the nearest pixel: the default 1000 / 15 = 66.67 gives 67, and
// 6500 / 15 = 433.33 gives 433. Turning those back would give 1005 and 6495, which is how the
// tests tell loaded values from measured ones.
QRect outerPixels(double left, double top, double width, double height) {
    return QRect(px(left), pxY(top), px(width), pxY(height));
}

// Another window of the program; it says when it is asked to close, and may refuse.
class OtherWindow : public QWidget {
  public:
    // Registering with OpenWindows is what lets File > Close find this window. The order of
    // construction is thus the order of registration.
    OtherWindow(QString name, std::function<void(OtherWindow&)> onClose, bool refuse = false)
        : onClose_(std::move(onClose)), refuse_(refuse) {
        setObjectName(name);
        platform::OpenWindows::add(this);
    }

  protected:
    // The callback runs before the refusal, so a window that stays open is still noted as asked. A
    // close event starts out accepted, so without ignore() the window is hidden; it is not
    // deleted, and tests can keep it on the stack and ask isVisible() afterwards.
    void closeEvent(QCloseEvent* event) override {
        onClose_(*this);
        if (refuse_) event->ignore();
    }

  private:
    std::function<void(OtherWindow&)> onClose_;
    bool refuse_;
};

class PlacementTest : public testsupport::ShownWindowTest {
  protected:
    // A key that was not written reads as an empty text, so an unsaved placement gives four empty
    // texts rather than a shorter list.
    QStringList stored() const {
        QStringList texts;
        for (const char* key : kKeys) texts << store.get(key);
        return texts;
    }
    // Needs four texts in the order of kKeys, and must run before open(), because the window takes
    // its placement from the store as it opens.
    void seed(const QStringList& texts) {
        for (int i = 0; i < 4; ++i) store.set(kKeys[i], texts[i]);
    }
};

TEST_F(PlacementTest, FirstStartOpensAtTheDefaultsAndClosingSavesTheOuterRectangle) {
    ASSERT_TRUE(store.empty());
    auto window = open();
    EXPECT_EQ(window->frameGeometry(), outerPixels(1000, 1000, 6500, 6500));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(store.empty()) << "opening writes nothing";

    // Neither moved nor sized: the values it was loaded with, not their nearest whole pixels.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored(), kDefaults);
}

TEST_F(PlacementTest, AnUnmovedWindowSavesWhatItWasLoadedWithAndAMovedOneWhatItMeasures) {
    // None of these is a multiple of 15, so a measured rectangle cannot give them back: 1234 is
    // shown at pixel 82, which measures 1230.
    const QStringList seeded{"1234", "-987", "6543", "5001"};
    seed(seeded);
    auto unmoved = open();
    unmoved->close();
    EXPECT_EQ(stored(), seeded);
    unmoved.reset();

    auto moved = open();
    const QRect loaded = moved->frameGeometry();
    // One pixel is the smallest move there is; it is enough to turn the saving from loaded values
    // to measured ones.
    moved->move(loaded.topLeft() + QPoint(1, 0));
    ASSERT_EQ(moved->frameGeometry().topLeft(), loaded.topLeft() + QPoint(1, 0));
    moved->close();
    EXPECT_EQ(stored(), textsOf(moved->frameGeometry()));
    EXPECT_NE(stored().front(), seeded.front());
    // Only the position changed, yet the width is measured too: 6543 was shown as 436 pixels and
    // is saved as 6540.
    EXPECT_EQ(stored()[2], textsOf(loaded)[2]) << "the width it measures";
}

// Where the platform tells of no frame, the window is watched for one for a while after it opens;
// a move or resize by the user in that while is what is saved.
TEST_F(PlacementTest, AMoveOrResizeRightAfterOpeningIsSaved) {
    // Multiples of 15, so the loaded rectangle falls on whole pixels and a difference can come
    // only from the move or resize.
    const QStringList seeded{"1230", "990", "6510", "5010"};
    const struct {
        const char* what;
        QPoint by;
        QSize grow;
    } cases[] = {{"moved", {30, -12}, {0, 0}}, {"resized", {0, 0}, {45, 20}}, {"both", {-7, 9}, {-30, 11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seed(seeded);
        // open() is not used because the frameless flag has to be set before the window is shown.
        // Without a frame the inner size is also the outer size, so the resize below needs no
        // allowance for one.
        auto window = std::make_unique<frmMain_2>();
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QRect loaded = window->frameGeometry();
        ASSERT_EQ(loaded, outerPixels(1230, 990, 6510, 5010));
        QTest::qWait(50);  // a moment, well inside the watch
        window->move(loaded.topLeft() + c.by);
        window->resize(window->size() + c.grow);
        // Leaves time for a late correction of the placement to do its work; checking at once
        // would miss one that puts the window back.
        QTest::qWait(100);
        const QRect wanted(loaded.topLeft() + c.by, loaded.size() + c.grow);
        EXPECT_EQ(window->frameGeometry(), wanted) << "the window keeps where the user put it";
        window->close();
        EXPECT_EQ(stored(), textsOf(wanted));
    }
}

TEST_F(PlacementTest, ReopensWithExactlyTheRectangleItWasClosedWith) {
    const QRect cases[] = {
        {-80, -30, 480, 340},  // partly off the screen, negative coordinates
        {12, 40, 700, 520},
        {-500, 200, 200, 300},  // the minimum width
    };
    for (const QRect& rect : cases) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height())
                         .toStdString());
        auto first = open();
        first->move(rect.topLeft());
        // The width goes first because setOuterWidthPixels keeps the height as it is; the next
        // line then keeps the width and takes the frame's height off the wanted outer height.
        setOuterWidthPixels(*first, rect.width());
        first->resize(first->width(), rect.height() - (first->frameGeometry().height() - first->height()));
        ASSERT_EQ(first->frameGeometry(), rect);
        first->close();
        EXPECT_EQ(stored(), textsOf(rect));
        first.reset();

        // The second round catches a drift, such as a frame's size added on each opening or
        // closing.
        auto again = open();
        EXPECT_EQ(again->frameGeometry(), rect);
        again->close();
        EXPECT_EQ(stored(), textsOf(rect)) << "a second round changes nothing";
    }
    // The texts are written out in twips here, so they fit these pixels only at 15 twips a pixel:
    // -1200 / 15 = -80 and 7200 / 15 = 480.
    if (platform::twipsPerPixelX() == 15 && platform::twipsPerPixelY() == 15) {
        seed({"-1200", "-450", "7200", "5100"});
        auto window = open();
        EXPECT_EQ(window->frameGeometry(), QRect(-80, -30, 480, 340));
        window->close();
        EXPECT_EQ(stored(), QStringList({"-1200", "-450", "7200", "5100"}));
    }
}

TEST_F(PlacementTest, ClosingWhileMinimizedWritesNothing) {
    {
        auto window = open();
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
        window->close();
        EXPECT_TRUE(store.empty()) << "nothing written on a first closing";
    }
    const QStringList earlier = {"1500", "1200", "6000", "4500"};
    seed(earlier);
    auto window = open();
    EXPECT_EQ(window->frameGeometry(), outerPixels(1500, 1200, 6000, 4500));
    // The move would show in the store if closing saved anything: 40 pixels are 600 twips, so the
    // left edge would become 2100 instead of 1500.
    window->move(window->x() + 40, window->y() + 40);
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    window->close();
    EXPECT_EQ(stored(), earlier);
}

TEST_F(PlacementTest, ClosingWhileMaximizedSavesTheMaximizedRectangleAndReopensNormal) {
    auto window = open();
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    // The state can change before the geometry does, so both are waited for before the rectangle
    // is taken.
    QTRY_COMPARE(window->frameGeometry(), window->screen()->availableGeometry());
    const QRect maximized = window->frameGeometry();
    window->close();
    EXPECT_EQ(stored(), textsOf(maximized));
    window.reset();

    auto again = open();
    // The four keys hold a rectangle and no window state, so the next window is a normal one of
    // the maximized size.
    EXPECT_FALSE(again->isMaximized());
    EXPECT_EQ(again->frameGeometry(), maximized);
}

// Each row spoils one key and leaves the other three valid, which shows that the fallback is made
// per key. "12px" counts as no number; its leading 12 is not used.
TEST_F(PlacementTest, AValueThatIsNoNumberFallsBackToItsDefault) {
    const struct {
        const char* key;
        const char* text;
        QRect expected;
    } cases[] = {
        {"MainLeft", "", outerPixels(1000, 1500, 6000, 4500)},
        {"MainTop", "abc", outerPixels(1500, 1000, 6000, 4500)},
        {"MainWidth", "12px", outerPixels(1500, 1500, 6500, 4500)},
        {"MainHeight", "  ", outerPixels(1500, 1500, 6000, 6500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Writes the four keys afresh, so the key spoiled in the round before is valid again.
        seed({"1500", "1500", "6000", "4500"});
        store.set(c.key, c.text);
        auto window = open();
        EXPECT_EQ(window->frameGeometry(), c.expected);
    }
}

// -6000 is a number, so the default is not what is asked for here: the width only has to reach the
// minimum of 3000 twips, 200 pixels, while position and height still apply.
TEST_F(PlacementTest, AWidthTheWindowCannotTakeIsPassedOver) {
    seed({"1500", "1500", "-6000", "4500"});
    auto window = open();
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(px(1500), pxY(1500)));
    EXPECT_EQ(window->frameGeometry().height(), pxY(4500));
    EXPECT_GE(window->frameGeometry().width(), px(3000));
}

TEST_F(PlacementTest, FileCloseClosesTheOtherWindowsNewestFirstThenSaves) {
    auto window = open();
    QStringList closed;
    QList<bool> savedYet;
    // Looks into the store at the moment each window is asked to close, since afterwards the order
    // of closing and saving could no longer be seen.
    const auto note = [&](OtherWindow& other) {
        closed << other.objectName();
        savedYet << store.has("MainLeft");
    };
    OtherWindow older("older", note);
    OtherWindow newer("newer", note);
    older.show();
    newer.show();
    window->mnuFileClose->trigger();
    EXPECT_EQ(closed, QStringList({"newer", "older"}));
    EXPECT_EQ(savedYet, QList<bool>({false, false})) << "the others close before the placement is saved";
    EXPECT_FALSE(older.isVisible());
    EXPECT_FALSE(newer.isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored(), kDefaults);
}

// The program's event loop ends once File > Close has closed the last window.
TEST_F(PlacementTest, TheProgramEndsWhenFileCloseLeavesNoWindow) {
    auto window = open();
    OtherWindow other("other", [](OtherWindow&) {});
    other.show();
    // Queued, so that the action runs inside exec(); a quit asked for before the loop starts would
    // not end it. The second call is posted to the same object and so runs after this one.
    QMetaObject::invokeMethod(
        window.get(), [&] { window->mnuFileClose->trigger(); }, Qt::QueuedConnection);
    // Should anything stay open, leave the loop with a code of its own rather than wait for ever.
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            if (window->isVisible() || other.isVisible()) QCoreApplication::exit(7);
        },
        Qt::QueuedConnection);
    // A normal quit returns 0, so the 7 from the check above fails here instead of hanging the
    // test.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(stored(), kDefaults);
}

TEST_F(PlacementTest, FileCloseWithNoOtherWindowAndAWindowThatRefuses) {
    {
        auto window = open();
        window->mnuFileClose->trigger();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(stored(), kDefaults);
    }
    auto window = open();
    // Makes the placement differ from the defaults the first half stored, so the last check proves
    // a new save.
    window->move(window->x() + 30, window->y());
    int asked = 0;
    OtherWindow stubborn(
        "stubborn", [&](OtherWindow&) { ++asked; }, true);
    stubborn.show();
    window->mnuFileClose->trigger();
    // One request only: a refusal is neither repeated nor allowed to stop the main window.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stubborn.isVisible());
    EXPECT_FALSE(window->isVisible()) << "the main window closes all the same";
    EXPECT_EQ(stored(), textsOf(window->frameGeometry()));
}

// Ctrl+Q is File > Close: the other windows go first, then the placement is saved.
TEST_F(PlacementTest, CtrlQClosesAsFileCloseDoesAndSavesThePlacement) {
    auto window = open();
    window->move(window->x() + 45, window->y() + 15);
    // Taken before the closing, as the rectangle that must end up in the store.
    const QRect moved = window->frameGeometry();
    QStringList closed;
    OtherWindow other("other", [&](OtherWindow& w) { closed << w.objectName(); });
    other.show();
    EXPECT_EQ(window->mnuFileClose->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(window->mnuFileClose->text(), "&Close") << "the access key stays";
    // Showing the other window may have taken the activation, and the shortcut answers only in the
    // active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!window->isVisible());
    EXPECT_EQ(closed, QStringList({"other"}));
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(stored(), textsOf(moved));
}

TEST_F(PlacementTest, AStoreThatCannotBeWrittenIsReportedAndTheWindowStillCloses) {
    // The test keeps its own share of the dialogs, so it can read the recorded messages after the
    // window has closed.
    auto dialogs = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(dialogs);
    auto window = open();
    // A plain file takes the name of the folder the settings file belongs in, so that folder
    // cannot be made and the save fails. This works only because opening the window has written
    // nothing yet.
    QFile blocker(store.folder() + "/kestrivane");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages()[0].find("could not be saved"), std::string::npos) << dialogs->messages()[0];
    platform::installDialogs(nullptr);
}

}  // namespace
