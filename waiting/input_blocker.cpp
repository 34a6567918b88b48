#include "waiting/input_blocker.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

InputBlocker::InputBlocker() {
    for (QWidget* window : QApplication::topLevelWidgets()) frozen_.emplace_back(window);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    // After whatever the wait returns to has run: a click ends once the command it began is done.
    for (Release& release : releases_)
        if (release.receiver) QCoreApplication::postEvent(release.receiver, release.event.release());
}

bool InputBlocker::frozen(const QWidget* widget) const {
    const QWidget* window = widget->window();
    // A QPointer turns null when its window is destroyed, so a later window at the same address is
    // not taken for it.
    for (const QPointer<QWidget>& held : frozen_)
        if (held == window) return true;
    return false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            const auto* widget = qobject_cast<const QWidget*>(watched);
            if (!widget || !frozen(widget)) return false;
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (heldPresses_.testFlag(mouse->button())) {
                heldPresses_.setFlag(mouse->button(), false);
                return true;
            }
            // Only the widget that took the press is told: the event goes no further meanwhile.
            releases_.push_back({watched, std::unique_ptr<QMouseEvent>(mouse->clone())});
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (const auto* widget = qobject_cast<const QWidget*>(watched); widget && frozen(widget)) {
                heldPresses_.setFlag(static_cast<const QMouseEvent*>(event)->button());
                return true;
            }
            return false;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::Drop:
            if (const auto* widget = qobject_cast<const QWidget*>(watched)) return frozen(widget);
            return false;
        case QEvent::Shortcut:
            // Shortcuts go to actions, not widgets: only a new window's own widgets take them.
            if (const auto* widget = qobject_cast<const QWidget*>(watched)) return frozen(widget);
            return true;
        default:
            return false;
    }
}
