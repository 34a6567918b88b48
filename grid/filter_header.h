// The grid's column header with a filter row under the captions: one box a column, shown or hidden
// as a whole. A box's text is applied when Enter is pressed or the box is left; Escape clears it.
#pragma once

#include <QHeaderView>
#include <QString>
#include <vector>

class QLineEdit;

class FilterHeader : public QHeaderView {
    Q_OBJECT

  public:
    explicit FilterHeader(QWidget* parent = nullptr);

    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const { return filterRow_; }
    // The texts of the boxes, one a column ("" where none is typed).
    std::vector<QString> filterTexts() const;
    void clearFilterTexts();
    QLineEdit* filterBox(int column) const;
    // Puts `text` in the column's box and applies it, as typing it there and pressing Enter does.
    void applyFilterText(int column, const QString& text);

    QSize sizeHint() const override;
    // Puts the boxes under their columns again (after a scroll, say).
    void placeBoxes();

  signals:
    // A box's text was applied (Enter, leaving it, Escape).
    void filtersEdited();

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void matchColumns();
    int rowHeight() const;

    bool filterRow_ = false;
    std::vector<QLineEdit*> boxes_;
    std::vector<QString> applied_;
};
