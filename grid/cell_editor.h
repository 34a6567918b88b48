// The grid's cell editors: a line editor for short values, a plain-text editor for long or
// multi-line ones, and an editor of its own for values with a very long line; none has a length
// cap, and a value that comes back unchanged is no edit.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // Values longer than this, or with a line break, open in the plain-text editor unless a line of
    // theirs is very long.
    static constexpr int kLongText = 256;

    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // A cell whose row is not read yet is drawn as a dim placeholder, never as an empty value.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The editor open now, or null.
    QWidget* openEditor() const { return open_; }

  private:
    mutable QPointer<QWidget> open_;
};
