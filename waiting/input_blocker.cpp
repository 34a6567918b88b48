/*
 * Holds off input for as long as an instance lives. The constructor notes the top-level windows of
 * that moment and installs the object as an application-wide event filter. Input events then pass
 * through eventFilter, which swallows those whose widget belongs to a noted window. The destructor
 * removes the filter and restores the cursor.
 */
#include "waiting/input_blocker.h"

#include <QApplication>
#include <QEvent>

InputBlocker::InputBlocker() {
    for (QWidget* window : QApplication::topLevelWidgets()) frozen_.emplace_back(window);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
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
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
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
