#include "platform/message_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

#include "platform/prompt_text.h"

namespace platform {

namespace {

// About seventy characters a line reads well. QMessageBox wraps plain text again once the box would
// be wider than half the screen or 500 pixels; the lines stay inside that, less the box's margins.
constexpr int kLineCharacters = 72;
constexpr int kBoxLimit = 500;
constexpr int kBoxMargins = 60;

}  // namespace

PromptBox::PromptBox(const QString& prompt, const QString& title, QWidget* parent)
    : QMessageBox(QMessageBox::NoIcon, title, QString(), QMessageBox::Ok, parent), prompt_(prompt) {
    setTextFormat(Qt::PlainText);  // a value holding "<b>" is shown as typed
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QFontMetrics metrics = fontMetrics();
    const int width = std::min(metrics.averageCharWidth() * kLineCharacters,
                               std::min(room.width() / 2, kBoxLimit) - kBoxMargins);
    const int lines = std::clamp(room.height() / 2 / std::max(1, metrics.lineSpacing()), 5, 40);
    const PromptText shown = promptText(prompt_, metrics, width, lines);
    setText(shown.shown);
    if (shown.shortened) setDetailedText(prompt_);
}

void PromptBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(prompt_);
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

}  // namespace platform
