/*
 * A one-line editor for long text that lays out only a stretch of it at a time. The text, the
 * cursor, the selection's other end (anchor_) and the character at the left edge (first_) are the
 * state its methods share. windowOf lays out the stretch that painting, mouse hits, scrolling and
 * cursor steps measure with. Edits from keys, input methods and the menu go through
 * replaceSelection, undo or redo; these end in setCursorPosition, which clamps the cursor, scrolls
 * to it and repaints.
 */
#include "grid/long_line_edit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {

// Cursor keys look this far for the next character and the next word.
constexpr qsizetype kCharacterReach = 16;
// A move ends at the edge of the stretch looked at, so a word longer than this is crossed in
// several steps.
constexpr qsizetype kWordReach = 4096;
// Input methods see this much of the text on each side of the cursor.
constexpr qsizetype kSurrounding = 256;

// Line breaks and separators would end the one laid-out line early; each shows as one mark, so
// that a shown character is still the text's character at the same place.
QString shownText(QStringView part) {
    QString shown = part.toString();
    for (QChar& c : shown)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QChar(0x21B5);
    return shown;
}

// One control character rejects the whole text, as with Tab, Enter and Escape. Keys that carry no
// text, such as the modifiers, are rejected as empty.
bool isTyped(const QString& text) {
    return !text.isEmpty() && std::none_of(text.begin(), text.end(),
                                           [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

// A laid-out part of the text: the characters from `start` on.
struct LongLineEdit::Window {
    // Positions in the layout count from here: with start 100, position 130 of the text is 30 in
    // the layout.
    qsizetype start = 0;
    std::unique_ptr<QTextLayout> layout;

    QTextLine line() const { return layout->lineAt(0); }
    // The layout's text leaves out the input method's unfinished text, so this stays a position in
    // text_.
    qsizetype end() const { return start + layout->text().size(); }
};

LongLineEdit::LongLineEdit(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
}

LongLineEdit::~LongLineEdit() = default;

// Undo steps hold positions in the text they were made on, so both stacks go with the old text.
void LongLineEdit::setText(QString text) {
    text_ = std::move(text);
    preedit_.clear();
    undone_.clear();
    redone_.clear();
    typing_ = false;
    cursor_ = anchor_ = first_ = 0;
    update();
}

QString LongLineEdit::takeText() {
    QString text = std::move(text_);
    // A moved-from string has no promised content; this makes it empty and drops the positions and
    // undo steps that belonged to it.
    setText({});
    return text;
}

void LongLineEdit::setCursorPosition(qsizetype position, bool select) {
    // Moving the cursor ends a run of typing, so the next typed character starts an undo step of
    // its own.
    typing_ = false;
    cursor_ = std::clamp<qsizetype>(position, 0, text_.size());
    // Cursor and anchor at the same place mean that nothing is selected.
    if (!select) anchor_ = cursor_;
    scrollToCursor();
    update();
}

QString LongLineEdit::selectedText() const {
    const auto [from, to] = std::minmax(cursor_, anchor_);
    return text_.mid(from, to - from);
}

void LongLineEdit::insert(const QString& text) {
    replaceSelection(text, false);
}

void LongLineEdit::replaceSelection(const QString& text, bool typed) {
    // std::minmax returns references, so `from` and `to` are cursor_ and anchor_ themselves. They
    // must be used up before either field changes, which is why moving the cursor comes last.
    const auto [from, to] = std::minmax(cursor_, anchor_);
    if (from == to && text.isEmpty()) return;
    // Typing goes on the edit it continues, so that one undo takes back the word, not a letter.
    const bool continues = typed && typing_ && from == to && !undone_.empty() &&
                           undone_.back().at + undone_.back().inserted.size() == from;
    // Typing "a" at 5 records an edit at 5; "b" then comes at 6, which is 5 plus the one character
    // inserted, so the edit grows to "ab". A selection, a paste or a cursor move in between starts
    // a new one.
    if (continues)
        undone_.back().inserted += text;
    else
        undone_.push_back({from, text_.mid(from, to - from), text, cursor_, anchor_});
    // The redo steps' positions fit the text as it was before this edit, so they can't be kept.
    redone_.clear();
    text_.replace(from, to - from, text);
    setCursorPosition(from + text.size());
    // Has to follow setCursorPosition, which clears the flag; the other way round no typing would
    // ever be joined.
    typing_ = typed;
}

void LongLineEdit::undo() {
    if (undone_.empty()) return;
    Edit edit = std::move(undone_.back());
    undone_.pop_back();
    // Replacing "el" in "hello" by "X" stored position 1, removed "el" and inserted "X"; here one
    // character at 1 gives way to "el" again.
    text_.replace(edit.at, edit.inserted.size(), edit.removed);
    // The anchor is put back first and the cursor then moved with `select` set, so the selection
    // from before the edit returns.
    anchor_ = edit.anchor;
    setCursorPosition(edit.cursor, true);
    redone_.push_back(std::move(edit));
}

// Steps are taken strictly from the top of the stacks, as each position is right only for the text
// its step was made on. The cursor ends after the inserted text with nothing selected.
void LongLineEdit::redo() {
    if (redone_.empty()) return;
    Edit edit = std::move(redone_.back());
    redone_.pop_back();
    text_.replace(edit.at, edit.removed.size(), edit.inserted);
    setCursorPosition(edit.at + edit.inserted.size());
    undone_.push_back(std::move(edit));
}

QSize LongLineEdit::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 60, fontMetrics().height() + 4};
}

QRect LongLineEdit::textArea() const {
    return rect().adjusted(2, 1, -2, -1);
}

// The number of characters to lay out for one view: an area 300 pixels wide gives 364.
qsizetype LongLineEdit::shownLength() const {
    // No glyph is narrower than a pixel but for marks, which may leave the right edge short.
    return textArea().width() + 64;
}

LongLineEdit::Window LongLineEdit::windowOf(qsizetype from, qsizetype to, bool preedit) const {
    // Callers may ask past either end of the text, as in position minus reach; `to` is clamped
    // against `from`, so the range is never negative. The surrogate check can begin the window one
    // character earlier than asked, which window.start records.
    from = std::clamp<qsizetype>(from, 0, text_.size());
    to = std::clamp<qsizetype>(to, from, text_.size());
    // Never half a surrogate pair at either edge.
    if (from > 0 && from < text_.size() && text_.at(from).isLowSurrogate()) --from;
    if (to < text_.size() && text_.at(to).isLowSurrogate()) ++to;
    Window window{from,
                  std::make_unique<QTextLayout>(shownText(QStringView(text_).mid(from, to - from)), font())};
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    window.layout->setTextOption(option);
    // Keeps the layout's details after endLayout, as the window is measured or drawn straight
    // afterwards.
    window.layout->setCacheEnabled(true);
    // Unfinished input is shown at the cursor without entering text_, and only if the cursor lies
    // in this window, its two edges included.
    if (preedit && !preedit_.isEmpty() && cursor_ >= from && cursor_ <= to)
        window.layout->setPreeditArea(static_cast<int>(cursor_ - from), preedit_);
    window.layout->beginLayout();
    // Without wrapping, the width does not end the line, so this single line holds the whole
    // window; Window::line relies on that.
    window.layout->createLine().setLineWidth(textArea().width());
    window.layout->endLayout();
    return window;
}

// Lets the text layout find the step, so a letter with its combining marks counts as one. From
// position 1000 a character step lays out 984 to 1016, moves from 16 to 17 and returns 1001. At
// the ends of the text the position comes back unchanged.
qsizetype LongLineEdit::neighbour(qsizetype position, int direction, Step step) const {
    const qsizetype reach = step == Step::Character ? kCharacterReach : kWordReach;
    const Window window = windowOf(position - reach, position + reach);
    const int local = static_cast<int>(position - window.start);
    const auto mode = step == Step::Character ? QTextLayout::SkipCharacters : QTextLayout::SkipWords;
    return window.start + (direction > 0 ? window.layout->nextCursorPosition(local, mode)
                                         : window.layout->previousCursorPosition(local, mode));
}

// Finds the first character to show so that `position` lies at most `offset` pixels from the left
// edge. With characters 10 pixels wide, position 50 and offset 97, x is 403; the nearest place is
// 40, at 400, so it steps on to 41, and the cursor lands at 90.
qsizetype LongLineEdit::startBefore(qsizetype position, qreal offset) const {
    const Window window = windowOf(position - shownLength(), position);
    const QTextLine line = window.line();
    const qreal x = line.cursorToX(static_cast<int>(position - window.start)) - offset;
    // The whole stretch before the position fits in the offset, so it is shown from its start.
    if (x <= 0) return window.start;
    int local = line.xToCursor(x);
    // xToCursor rounds to the nearest place, which may lie left of x and would push the position
    // past the offset.
    if (line.cursorToX(local) < x) local = window.layout->nextCursorPosition(local);
    return window.start + local;
}

void LongLineEdit::scrollToCursor() {
    const int width = textArea().width();
    // Left of the view, the cursor is brought back a third of the way in, so some text before it
    // shows as well.
    if (cursor_ < first_) {
        first_ = startBefore(cursor_, width / 3.0);
        return;
    }
    // Past the right edge, the cursor goes to the last pixel column. The test against the window's
    // end comes first, as a position beyond it has no place in this layout.
    const Window window = windowOf(first_, first_ + shownLength());
    if (cursor_ > window.end() || window.line().cursorToX(static_cast<int>(cursor_ - first_)) > width - 1)
        first_ = startBefore(cursor_, width - 1);
    // No blank room after the end while there is text before the left edge, as after Backspace at the end.
    if (first_ > 0) first_ = std::min(first_, startBefore(text_.size(), width - 1));
}

qreal LongLineEdit::cursorX(const Window& window) const {
    return textArea().left() + window.line().cursorToX(static_cast<int>(cursor_ - window.start));
}

void LongLineEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QRect area = textArea();
    // Only painting lays out the unfinished input; the other windows leave it out, so their
    // positions stay those of text_.
    const Window window = windowOf(first_, first_ + shownLength(), true);
    const QPointF origin(area.left(), area.top() + (area.height() - window.line().height()) / 2);

    QList<QTextLayout::FormatRange> selections;
    const auto [from, to] = std::minmax(cursor_, anchor_);
    // The selection is cut to the window and made local: 50 to 500 in a window of 100 to 300
    // becomes start 0, length 200.
    const qsizetype shownFrom = std::max(from, window.start);
    const qsizetype shownTo = std::min(to, window.end());
    if (shownFrom < shownTo) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(shownFrom - window.start);
        range.length = static_cast<int>(shownTo - shownFrom);
        range.format.setBackground(palette().highlight());
        range.format.setForeground(palette().highlightedText());
        selections.append(range);
    }
    painter.setClipRect(area);
    painter.setPen(palette().text().color());
    window.layout->draw(&painter, origin, selections, area);
    // The layout counts the unfinished input as characters, so the cursor is drawn after it: local
    // position 5 with 3 such characters gives 8.
    if (hasFocus() && cursor_ <= window.end())
        window.layout->drawCursor(&painter, origin,
                                  static_cast<int>(cursor_ - window.start + preedit_.size()));
}

// Returns whether the key was a cursor move. The text is a single line, so start of line, block
// and document all mean position 0, and their ends the text's end.
bool LongLineEdit::moveKey(const QKeyEvent* event) {
    enum class To { PreviousCharacter, NextCharacter, PreviousWord, NextWord, Start, End };
    struct Binding {
        QKeySequence::StandardKey key;
        To to;
        bool select;
    };
    static constexpr Binding kBindings[] = {
        {QKeySequence::MoveToPreviousChar, To::PreviousCharacter, false},
        {QKeySequence::SelectPreviousChar, To::PreviousCharacter, true},
        {QKeySequence::MoveToNextChar, To::NextCharacter, false},
        {QKeySequence::SelectNextChar, To::NextCharacter, true},
        {QKeySequence::MoveToPreviousWord, To::PreviousWord, false},
        {QKeySequence::SelectPreviousWord, To::PreviousWord, true},
        {QKeySequence::MoveToNextWord, To::NextWord, false},
        {QKeySequence::SelectNextWord, To::NextWord, true},
        {QKeySequence::MoveToStartOfLine, To::Start, false},
        {QKeySequence::SelectStartOfLine, To::Start, true},
        {QKeySequence::MoveToStartOfBlock, To::Start, false},
        {QKeySequence::SelectStartOfBlock, To::Start, true},
        {QKeySequence::MoveToStartOfDocument, To::Start, false},
        {QKeySequence::SelectStartOfDocument, To::Start, true},
        {QKeySequence::MoveToEndOfLine, To::End, false},
        {QKeySequence::SelectEndOfLine, To::End, true},
        {QKeySequence::MoveToEndOfBlock, To::End, false},
        {QKeySequence::SelectEndOfBlock, To::End, true},
        {QKeySequence::MoveToEndOfDocument, To::End, false},
        {QKeySequence::SelectEndOfDocument, To::End, true},
    };
    if (event->matches(QKeySequence::SelectAll)) {
        // The anchor goes to the start before the cursor moves to the end with `select` set, which
        // leaves everything selected.
        anchor_ = 0;
        setCursorPosition(text_.size(), true);
        return true;
    }
    const auto* binding = std::find_if(std::begin(kBindings), std::end(kBindings),
                                       [event](const Binding& b) { return event->matches(b.key); });
    if (binding == std::end(kBindings)) return false;
    const auto [from, to] = std::minmax(cursor_, anchor_);
    qsizetype target = cursor_;
    switch (binding->to) {
        case To::PreviousCharacter:
            // A selection collapses to its edge, as in a line editor.
            target = from < to && !binding->select ? from : neighbour(cursor_, -1, Step::Character);
            break;
        case To::NextCharacter:
            target = from < to && !binding->select ? to : neighbour(cursor_, 1, Step::Character);
            break;
        // Word moves start from the cursor even when text is selected; only the character moves
        // collapse to an edge.
        case To::PreviousWord:
            target = neighbour(cursor_, -1, Step::Word);
            break;
        case To::NextWord:
            target = neighbour(cursor_, 1, Step::Word);
            break;
        case To::Start:
            target = 0;
            break;
        case To::End:
            target = text_.size();
            break;
    }
    setCursorPosition(target, binding->select);
    return true;
}

bool LongLineEdit::editKey(const QKeyEvent* event) {
    const bool selected = cursor_ != anchor_;
    // With nothing selected the clipboard is left as it is and the empty insert does nothing, yet
    // the key still counts as handled and goes no further.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        if (selected) QGuiApplication::clipboard()->setText(selectedText());
        if (event->matches(QKeySequence::Cut)) insert({});
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Line breaks in the pasted text are kept in text_ and only shown as marks. A paste is an
        // undo step of its own.
        insert(QGuiApplication::clipboard()->text());
        return true;
    }
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return true;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return true;
    }
    struct Binding {
        QKeySequence::StandardKey key;
        int direction;
        Step step;
    };
    static constexpr Binding kBindings[] = {
        {QKeySequence::Delete, 1, Step::Character},
        {QKeySequence::Backspace, -1, Step::Character},
        {QKeySequence::DeleteEndOfWord, 1, Step::Word},
        {QKeySequence::DeleteStartOfWord, -1, Step::Word},
    };
    // The standard Backspace binding is the Mac's Meta+H alone; the key itself is everyone's.
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const auto* binding = std::find_if(std::begin(kBindings), std::end(kBindings), [&](const Binding& b) {
        return event->matches(b.key) || (backspace && b.key == QKeySequence::Backspace);
    });
    if (binding == std::end(kBindings)) return false;
    // Deleting without a selection first selects the neighbour, then removes it like any
    // selection. At the end of the text the neighbour is the cursor itself, so nothing happens.
    // Undo brings the piece back selected, as the moved anchor is what the edit records.
    if (!selected) anchor_ = neighbour(cursor_, binding->direction, binding->step);
    insert({});
    return true;
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    if (moveKey(event) || editKey(event)) return;
    // Tab, Enter and Escape are the grid's: they reach its delegate unanswered here.
    if (!isTyped(event->text())) {
        event->ignore();
        return;
    }
    replaceSelection(event->text(), true);
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (event->replacementLength() > 0) {
        // The start counts from the cursor: at cursor 10, start -3 and length 3 select 7 to 10,
        // which the commit then replaces.
        anchor_ = std::clamp<qsizetype>(cursor_ + event->replacementStart(), 0, text_.size());
        cursor_ = std::clamp<qsizetype>(anchor_ + event->replacementLength(), 0, text_.size());
    }
    // A replacement with an empty commit still deletes. With neither, only the unfinished input
    // changes, which is no edit and has no undo step.
    if (event->replacementLength() > 0 || !event->commitString().isEmpty())
        replaceSelection(event->commitString(), true);
    preedit_ = event->preeditString();
    update();
    event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The slice told to input methods begins here: cursor 1000 gives 744, so the cursor is
    // reported at 256 within 512 characters. Cursor, anchor and surrounding text must all count
    // from this same place.
    const qsizetype around = std::max<qsizetype>(0, cursor_ - kSurrounding);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            const qreal x = cursorX(windowOf(first_, first_ + shownLength()));
            return QRectF(x, textArea().top(), 1, textArea().height()).toRect();
        }
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(cursor_ - around);
        case Qt::ImAnchorPosition:
            // An anchor outside the slice is reported at its nearer edge.
            return static_cast<int>(std::clamp(anchor_ - around, qsizetype{0}, 2 * kSurrounding));
        case Qt::ImSurroundingText:
            return text_.mid(around, 2 * kSurrounding);
        case Qt::ImCurrentSelection:
            return selectedText();
        default:
            return QWidget::inputMethodQuery(query);
    }
}

// Takes off the area's left margin before asking the layout, since painting starts the text there;
// the nearest gap between characters is chosen.
qsizetype LongLineEdit::positionAt(QPoint point) const {
    const Window window = windowOf(first_, first_ + shownLength());
    return window.start + window.line().xToCursor(point.x() - textArea().left());
}

void LongLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Shift leaves the anchor where it was, so the click extends the selection.
    setCursorPosition(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
    // The press set the anchor, and dragging moves the cursor alone. The window usually reaches
    // beyond the visible width, so a drag past the right edge can scroll on.
    if (event->buttons() & Qt::LeftButton) setCursorPosition(positionAt(event->position().toPoint()), true);
}

void LongLineEdit::resizeEvent(QResizeEvent*) {
    // A narrower widget may hide the cursor, and a wider one may show blank room after the end;
    // this mends both.
    scrollToCursor();
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // What is enabled is settled as the menu opens. The menu is a local object, and exec returns
    // only once it is closed.
    const bool selected = cursor_ != anchor_;
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto act) {
        QAction* action = menu.addAction(text, this, act);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add(tr("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selected, [this] {
        QGuiApplication::clipboard()->setText(selectedText());
        insert({});
    });
    add(tr("&Copy"), QKeySequence::Copy, selected,
        [this] { QGuiApplication::clipboard()->setText(selectedText()); });
    add(tr("&Paste"), QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { insert(QGuiApplication::clipboard()->text()); });
    add(tr("Delete"), QKeySequence::Delete, selected, [this] { insert({}); });
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !text_.isEmpty(), [this] {
        anchor_ = 0;
        setCursorPosition(text_.size(), true);
    });
    menu.exec(event->globalPos());
}
