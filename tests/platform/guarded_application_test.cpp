// Nothing thrown while an event is handled reaches Qt's event loop: it becomes one message box,
// and the program goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "failure/failure.h"
#include "platform/dialogs.h"
#include "platform/guarded_application.h"

namespace {

using ::testing::HasSubstr;

class ThrowingPaint : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { (void)std::vector<int>{}.at(3); }
};

class ThrowingObject : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw failures::component("cannot read the rows: gone");
        return QObject::event(event);
    }
};

TEST(GuardedApplication, AFailureInAnEventBecomesOneMessageAndTheProgramGoesOn) {
    ASSERT_NE(dynamic_cast<platform::GuardedApplication*>(QCoreApplication::instance()), nullptr);
    const auto dialogs = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(dialogs);

    ThrowingPaint widget;
    widget.resize(100, 50);
    widget.show();
    // A paint that fails every time shows one box, not one per paint.
    for (int i = 0; i < 5; ++i) widget.repaint();
    QTRY_COMPARE(dialogs->messages().size(), 1u);
    EXPECT_THAT(dialogs->messages().front(), HasSubstr("unexpected failure"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->messages().size(), 1u);

    // Afterwards the program still runs its events, and a failure of its own reads as it is.
    ThrowingObject object;
    QEvent user(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &user));
    QTRY_COMPARE(dialogs->messages().size(), 2u);
    EXPECT_EQ(dialogs->messages().back(), "cannot read the rows: gone");
    widget.hide();
    platform::installDialogs(std::make_shared<platform::ScriptedDialogs>());
}

}  // namespace
