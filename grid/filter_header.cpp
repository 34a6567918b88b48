/*
 * Adds a row of edit boxes, one for each column, below the captions of a table header. The boxes
 * follow the sections: matchColumns keeps their number equal to the section count and placeBoxes
 * lays them under their columns. What is typed stays in its box until editing finishes; only then
 * is it taken into applied_ and filtersEdited sent. Setting a text from code and clearing with
 * Escape go the same way.
 */
#include "grid/filter_header.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setHighlightSections(true);
    setTextElideMode(Qt::ElideRight);
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeBoxes);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeBoxes);
    connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::placeBoxes);
    connect(this, &QHeaderView::sectionCountChanged, this, &FilterHeader::matchColumns);
}

// Is 0 while the row is hidden, which gives sizeHint and paintSection the measures of a plain
// header.
int FilterHeader::rowHeight() const {
    return filterRow_ ? fontMetrics().height() + 8 : 0;
}

QSize FilterHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + rowHeight());
    return size;
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The captions keep their own height above the boxes.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -rowHeight()), logicalIndex);
}

// The boxes are matched to the columns before they are shown, and placed last, once the view has
// had the chance to give the header its new height. Hiding keeps the texts, so filterTexts still
// returns them.
void FilterHeader::setFilterRowVisible(bool visible) {
    if (visible == filterRow_) return;
    filterRow_ = visible;
    matchColumns();
    for (QLineEdit* box : boxes_) box->setVisible(visible);
    updateGeometry();
    // The view lays the header out again for its new height.
    emit geometriesChanged();
    placeBoxes();
    if (visible && !boxes_.empty()) boxes_.front()->setFocus();
}

// The texts last taken over, not what is being typed in a box.
std::vector<QString> FilterHeader::filterTexts() const {
    return applied_;
}

// Sends no filtersEdited, as clearing a box does not finish an edit. applied_ is emptied too, so
// that leaving an empty box later does not count as a change.
void FilterHeader::clearFilterTexts() {
    for (QLineEdit* box : boxes_) box->clear();
    std::fill(applied_.begin(), applied_.end(), QString());
}

QLineEdit* FilterHeader::filterBox(int column) const {
    return column >= 0 && column < static_cast<int>(boxes_.size()) ? boxes_[static_cast<std::size_t>(column)]
                                                                   : nullptr;
}

void FilterHeader::applyFilterText(int column, const QString& text) {
    matchColumns();
    QLineEdit* box = filterBox(column);
    if (!box) return;
    box->setText(text);
    // setText alone does not send this signal; with it the text is taken over as if typed and
    // ended with Enter.
    emit box->editingFinished();
}

void FilterHeader::matchColumns() {
    const auto columns = static_cast<std::size_t>(std::max(0, count()));
    // Boxes go and come at the end only, so the column number each remaining box's handler has
    // captured stays right.
    while (boxes_.size() > columns) {
        delete boxes_.back();
        boxes_.pop_back();
    }
    while (boxes_.size() < columns) {
        auto* box = new QLineEdit(this);
        const int column = static_cast<int>(boxes_.size());
        box->setObjectName(QStringLiteral("filterBox(%1)").arg(column));
        box->setPlaceholderText(QStringLiteral("Filter"));
        box->setClearButtonEnabled(true);
        box->installEventFilter(this);
        box->setVisible(filterRow_);
        connect(box, &QLineEdit::editingFinished, this, [this, column] {
            const QString text = boxes_[static_cast<std::size_t>(column)]->text();
            // Editing finishes on Enter and again when the box loses the focus; the second time
            // the text is the same and no filter is run again.
            if (applied_[static_cast<std::size_t>(column)] == text) return;
            applied_[static_cast<std::size_t>(column)] = text;
            emit filtersEdited();
        });
        boxes_.push_back(box);
    }
    applied_.resize(columns);
    placeBoxes();
}

void FilterHeader::placeBoxes() {
    const int height = rowHeight();
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const int column = static_cast<int>(i);
        QLineEdit* box = boxes_[i];
        if (!filterRow_ || isSectionHidden(column)) {
            box->hide();
            continue;
        }
        // Along the lower edge: in a header 50 high with a row of 24, the boxes start at 26.
        box->setGeometry(sectionViewportPosition(column), this->height() - height, sectionSize(column),
                         height);
        box->show();
    }
}

bool FilterHeader::viewportEvent(QEvent* event) {
    // The header handles the resize first, so the boxes are placed by its new sizes.
    const bool handled = QHeaderView::viewportEvent(event);
    if (event->type() == QEvent::Resize) placeBoxes();
    return handled;
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            auto* box = qobject_cast<QLineEdit*>(watched);
            // Escape in a filled box clears it, drops the filter and goes no further; in an empty
            // box it passes on as usual.
            if (box && !box->text().isEmpty()) {
                box->clear();
                emit box->editingFinished();
                return true;
            }
        }
    }
    return QHeaderView::eventFilter(watched, event);
}
