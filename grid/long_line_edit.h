// An editor for one very long line: it keeps the text as one QString and lays out only the part
// on screen, so that opening or typing costs the same for 2,000,000 characters as for 200.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QTextLayout;

class LongLineEdit : public QWidget {
    Q_OBJECT

  public:
    explicit LongLineEdit(QWidget* parent = nullptr);
    ~LongLineEdit() override;

    const QString& text() const { return text_; }
    // Puts the cursor at the start with nothing selected.
    void setText(QString text);
    // Gives the text away, leaving the editor empty.
    QString takeText();

    qsizetype cursorPosition() const { return cursor_; }
    // Moves the cursor there; with `select` the selection runs from where it was anchored.
    void setCursorPosition(qsizetype position, bool select = false);
    QString selectedText() const;
    // Replaces the selection, as typing and pasting do.
    void insert(const QString& text);
    // Each edit since setText can be undone and redone; typing in a row undoes as one.
    bool isUndoAvailable() const { return !undone_.empty(); }
    bool isRedoAvailable() const { return !redone_.empty(); }
    void undo();
    void redo();
    // What an input method is composing, shown at the cursor until it commits.
    const QString& preeditText() const { return preedit_; }

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    enum class Step { Character, Word };
    struct Window;
    // One edit: at `at`, `removed` gave way to `inserted`; the cursor and anchor as they were.
    struct Edit {
        qsizetype at;
        QString removed, inserted;
        qsizetype cursor, anchor;
    };

    QRect textArea() const;
    // The text from `from` to `to`, laid out as one line; with `preedit`, what the input method is
    // composing shows at the cursor.
    Window windowOf(qsizetype from, qsizetype to, bool preedit = false) const;
    // As many characters as can fill the text area.
    qsizetype shownLength() const;
    qreal cursorX(const Window& window) const;
    qsizetype neighbour(qsizetype position, int direction, Step step) const;
    // The first character to show so that `position` sits `offset` pixels from the left.
    qsizetype startBefore(qsizetype position, qreal offset) const;
    void scrollToCursor();
    void replaceSelection(const QString& text, bool typed);
    bool moveKey(const QKeyEvent* event);
    bool editKey(const QKeyEvent* event);
    qsizetype positionAt(QPoint point) const;

    QString text_;
    QString preedit_;
    std::vector<Edit> undone_, redone_;
    bool typing_ = false;  // the last edit was typed and the cursor has not moved since
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    // The character at the text area's left edge.
    qsizetype first_ = 0;
};
