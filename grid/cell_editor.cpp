#include "grid/cell_editor.h"

#include "dbclient/work_pool.h"
#include "grid/long_line_edit.h"
#include "grid/record_set_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>
#include <limits>

namespace {

// The text the editor was loaded with, to tell an edit from a value that merely went through it.
constexpr char kLoaded[] = "kvLoadedText";
constexpr char kCrlf[] = "kvCrlfBreaks";
// The text read to choose the editor, so that a large value is not made into text twice.
constexpr char kInitial[] = "kvInitialText";

// Longer lines go to the long-line editor: the plain-text editor lays out a line whole on opening.
constexpr qsizetype kLongestPlainLine = 10000;
// Longer values go there too, whatever their lines: the plain-text editor keeps a copy and a layout
// per line, filled on the window's thread, some 16 times the value's size.
constexpr qsizetype kLongestPlainText = 2'000'000;
// Set once the editor holds the cell's value.
constexpr char kFilled[] = "kvFilled";

bool hasLongLine(const QString& text) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        if (end - start > kLongestPlainLine) return true;
        start = end + 1;
    }
    return false;
}

QString editorText(const QWidget* editor) {
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(editor)) return plain->toPlainText();
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text();
    return {};
}

// True when the plain-text editor gives `text` back as it was given: it changes line and paragraph
// separators, no-break spaces and its own marks, and control characters are best not trusted to it.
bool givenBackAsIs(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\n' && u != u'\t') || u == 0xA0 || u == 0x2028 || u == 0x2029 ||
               u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC;
    });
}

}  // namespace

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    QWidget* editor = nullptr;
    if (text.size() > kLongestPlainText || hasLongLine(text)) {
        editor = new LongLineEdit(parent);
    } else if (text.size() > kLongText || text.contains(QLatin1Char('\n')) ||
               text.contains(QLatin1Char('\r'))) {
        auto* plain = new QPlainTextEdit(parent);
        plain->setTabChangesFocus(true);
        editor = plain;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        // The line editor's own cap would cut what is typed or pasted.
        line->setMaxLength(std::numeric_limits<int>::max());
        editor = line;
    }
    editor->setObjectName(QStringLiteral("cellEditor"));
    editor->setProperty(kInitial, text);
    open_ = editor;
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Loaded once: a later repaint of the row must not overwrite what the user is typing.
    if (editor->property(kFilled).isValid()) return;
    editor->setProperty(kFilled, true);
    const QVariant initial = editor->property(kInitial);
    editor->setProperty(kInitial, {});
    if (auto* longLine = qobject_cast<LongLineEdit*>(editor)) {
        // The editor's text is then the value's only copy, so that typing changes it in place; its
        // undo record tells an edit from a value that went through unchanged.
        longLine->setText(initial.isValid() ? initial.toString() : index.data(Qt::EditRole).toString());
        return;
    }
    const QString text = initial.isValid() ? initial.toString() : index.data(Qt::EditRole).toString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        plain->document()->setUndoRedoEnabled(false);
        plain->setPlainText(text);
        plain->document()->setUndoRedoEnabled(true);
        plain->moveCursor(QTextCursor::Start);
        // The editor gives every line break back as "\n"; text whose breaks were all "\r\n" gets
        // them back as they were.
        const bool carriageReturns = text.contains(QLatin1Char('\r'));
        const qsizetype crlf = carriageReturns ? text.count(QStringLiteral("\r\n")) : 0;
        editor->setProperty(kCrlf, crlf > 0 && crlf == text.count(QLatin1Char('\n')) &&
                                       crlf == text.count(QLatin1Char('\r')));
        // Text the editor gives back unchanged is its own record of what was loaded, without a copy.
        if (!carriageReturns && givenBackAsIs(text)) {
            editor->setProperty(kLoaded, text);
            return;
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        line->selectAll();
    }
    // As the editor shows it, so that what merely went through the editor is no edit.
    editor->setProperty(kLoaded, editorText(editor));
}

void CellEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    if (const auto* longLine = qobject_cast<const LongLineEdit*>(editor)) {
        if (longLine->isUndoAvailable()) model->setData(index, longLine->text(), Qt::EditRole);
        return;
    }
    QString text = editorText(editor);
    if (text == editor->property(kLoaded).toString()) return;
    if (editor->property(kCrlf).toBool()) text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    model->setData(index, text, Qt::EditRole);
}

void CellEditorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // A large value goes now, not when the editor does (a write may be waited for before that), and
    // on another thread: handing a hundred megabytes back to the system takes a while.
    if (auto* longLine = qobject_cast<LongLineEdit*>(editor))
        dbclient::runInPool([text = longLine->takeText()] { (void)text; });
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CellEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    QRect area = option.rect;
    const bool lines = qobject_cast<QPlainTextEdit*>(editor) != nullptr;
    if (lines || qobject_cast<LongLineEdit*>(editor)) {
        // Room for a good part of the value, inside the grid's visible part.
        const QWidget* view = editor->parentWidget();
        const QRect bounds = view ? view->rect() : area;
        if (lines) area.setHeight(std::max(area.height(), option.fontMetrics.height() * 8));
        area.setWidth(std::max(area.width(), option.fontMetrics.averageCharWidth() * 60));
        if (area.bottom() > bounds.bottom()) area.moveBottom(bounds.bottom());
        if (area.right() > bounds.right()) area.moveRight(bounds.right());
        area = area.intersected(bounds);
        if (area.isEmpty()) area = option.rect;
    }
    editor->setGeometry(area);
}

void CellEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!index.data(RecordSetModel::NotReadRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    // A bar where the text will be, in the dim colour of a placeholder.
    const QRect area = cell.rect.adjusted(4, 0, -4, 0);
    const int height = std::max(2, cell.fontMetrics.height() / 2);
    const QRect bar(area.left(), area.center().y() - height / 2 + 1, std::max(4, area.width() * 3 / 5),
                    height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor dim = cell.palette.color(QPalette::PlaceholderText);
    dim.setAlpha(96);
    painter->setBrush(dim);
    painter->drawRoundedRect(bar, height / 2.0, height / 2.0);
    painter->restore();
}
