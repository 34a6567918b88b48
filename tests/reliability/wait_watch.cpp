/*
 * A 10 ms timer measures how long the event loop of its thread stalls and, while a frmProgress
 * window is visible, drives the scripted user. Each tick notes a changed label text, then runs the
 * one-off attempt, then makes the press if its delay has passed. Only ticks that find the window
 * do more than count, so a wait without one is never pressed.
 */
#include "wait_watch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <utility>

namespace reliability {

namespace {

QWidget* shownProgressWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmProgress") && window->isVisible()) return window;
    return nullptr;
}

}  // namespace

WaitWatch::WaitWatch(Press press, int afterShownMs) : press_(press), afterShownMs_(afterShownMs) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &WaitWatch::tick);
    timer_.start();
    sinceTick_.start();
}

void WaitWatch::tick() {
    ++ticks_;
    longestGap_ = std::max(longestGap_, sinceTick_.restart());
    QWidget* progress = shownProgressWindow();
    if (!progress) return;
    if (!sinceShown_.isValid()) sinceShown_.start();
    if (const auto* label = progress->findChild<QLabel*>(QStringLiteral("lblWaitingFor"));
        label && (texts_.isEmpty() || texts_.back() != label->text()))
        texts_ << label->text();
    // The stored attempt is emptied before it runs, because one that turns the event loop could
    // re-enter tick and start itself again.
    if (meanwhile_) std::exchange(meanwhile_, nullptr)();
    if (pressed_ || press_ == Press::Nothing || sinceShown_.elapsed() < afterShownMs_) return;
    pressed_ = true;
    if (press_ == Press::Escape)
        QTest::keyClick(progress, Qt::Key_Escape);
    else if (auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("cmdCancel")))
        QTest::mouseClick(cancel, Qt::LeftButton);
}

}  // namespace reliability
