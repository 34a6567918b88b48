/*
 * Keeps a record set bound to a model and moves its current record, either from the bar's buttons
 * through navigate or from outside through setCurrentRow. Two numberings meet here: records count
 * through the whole table, shown rows only within the model's window, and the model's reveal leads
 * from the first to the second. A button's move goes from aboutToMove through the choice of a
 * target record to setCurrentRow and currentRowChanged, or ends in failed. Signals of the model
 * refresh the caption, which is then fitted to the room the buttons leave.
 */
#include "grid/data_control.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <cstdint>

#include "failure/failure.h"
#include "grid/record_set_model.h"

namespace {

QToolButton* navigationButton(QWidget* parent, const char* name, const char* text, const char* tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(text));
    button->setToolTip(QString::fromLatin1(tip));
    // A screen reader would read the arrow glyphs; the tip says what the button does.
    button->setAccessibleName(QString::fromLatin1(tip));
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it is, for instance in an open cell editor.
    button->setFocusPolicy(Qt::NoFocus);
    // Narrow, so that the caption keeps most of the bar.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 6);
    return button;
}

}  // namespace

DataControl::DataControl(QWidget* parent) : QWidget(parent), model_(new RecordSetModel(this)) {
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(0);
    first_ = navigationButton(this, "cmdFirst", "|◀", "First row");
    previous_ = navigationButton(this, "cmdPrevious", "◀", "Previous row");
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("lblCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    next_ = navigationButton(this, "cmdNext", "▶", "Next row");
    last_ = navigationButton(this, "cmdLast", "▶|", "Last row");
    bar->addWidget(first_);
    bar->addWidget(previous_);
    bar->addWidget(caption_, 1);
    bar->addWidget(next_);
    bar->addWidget(last_);

    connect(first_, &QToolButton::clicked, this, [this] { navigate(Move::First); });
    connect(previous_, &QToolButton::clicked, this, [this] { navigate(Move::Previous); });
    connect(next_, &QToolButton::clicked, this, [this] { navigate(Move::Next); });
    connect(last_, &QToolButton::clicked, this, [this] { navigate(Move::Last); });

    // Whatever changes the count or the window refreshes the caption; the call at the end fills it
    // before any record set is bound.
    connect(model_, &QAbstractItemModel::modelReset, this, &DataControl::updateCaption);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DataControl::updateCaption);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &DataControl::updateCaption);
    connect(model_, &RecordSetModel::windowChanged, this, &DataControl::updateCaption);
    connect(model_, &RecordSetModel::failed, this, &DataControl::failed);
    updateCaption();
}

DataControl::~DataControl() = default;

// bound_ is stored before the model gets the record set, because the model's signals run
// updateCaption, which tests bound_. The control and the model then work on the same record set.
void DataControl::setBoundRecordSet(std::shared_ptr<dbclient::RecordSet> recordSet) {
    bound_ = std::move(recordSet);
    model_->setRecordSet(bound_);
}

std::shared_ptr<dbclient::RecordSet> DataControl::BoundRecordSet() const {
    if (!bound_) throw failures::component("There is no record set bound to the data control");
    return bound_;
}

std::shared_ptr<dbclient::DbDatabase> DataControl::BoundDatabase() const {
    if (!bound_)
        throw failures::component("There is no database: no record set is bound to the data control");
    auto database = bound_->database();
    if (!database) throw failures::component("The bound record set has no database");
    return database;
}

// The model is left alone when the row is already current; the caption is refreshed in either
// case.
void DataControl::setCurrentRow(int row) {
    if (row != model_->currentRow()) model_->setCurrentRow(row);
    updateCaption();
}

void DataControl::navigate(Move move) {
    if (!bound_) return;
    // Sent before the current record is read, so that whatever a handler changes in the model by
    // handing over its edit counts in choosing the target.
    emit aboutToMove();
    try {
        // Records, not the window's rows: the bar moves through the whole table.
        const std::int64_t current = model_->currentRecord();
        std::int64_t target = current;
        switch (move) {
            case Move::First:
                target = 0;
                break;
            case Move::Previous:
                target = std::max<std::int64_t>(0, current - 1);
                break;
            case Move::Next:
                // At the last row known so far, more rows are read before the target is limited.
                // With record 99 current and 100 rows known, 100 >= 100 reads on: if 200 are known
                // then, the target is 100; if still 100, it is 99 and the record stays.
                if (current + 1 >= model_->totalRows()) model_->readMore();
                target = std::min(current + 1, model_->totalRows() - 1);
                break;
            case Move::Last:
                // The last row needs the count; the record set reaches it without reading the rows before.
                model_->countRows();
                target = model_->totalRows() - 1;
                break;
        }
        // Without rows, Next and Last give -1, but First and Previous give 0, so the count is
        // tested as well.
        if (target < 0 || model_->totalRows() == 0) return;
        // The target is a record number, while setCurrentRow takes a row of the window; a negative
        // answer means there is no row to go to.
        const int row = model_->reveal(target);
        if (row < 0) return;
        setCurrentRow(row);
        // Leaving a written pending row reads the rows again: follow the record, not the row.
        emit currentRowChanged(model_->reveal(model_->currentRecord()));
    } catch (const Failure& failure) {
        // A refused move leaves the record where it was; the grid goes back to it.
        const int row = model_->reveal(model_->currentRecord());
        if (row >= 0) emit currentRowChanged(row);
        // The grid and the caption are put back before failed is sent, so its receivers find the
        // control showing the record that is still current.
        updateCaption();
        emit failed(failure.number, QString::fromStdString(failure.message));
    }
}

void DataControl::writeCurrentEdits() {
    model_->writeCurrentEdits();
    updateCaption();
}

void DataControl::setCaptionNote(const QString& note) {
    captionNote_ = note;
    updateCaption();
}

void DataControl::updateCaption() {
    const std::int64_t rows = model_->totalRows();
    const std::int64_t current = model_->currentRecord();
    // Records count from 0 and the caption from 1: record 2 is "row 3", and no current record (a
    // negative number) is "row 0". A "+" follows a count that may still grow, as in "row 3 of
    // 100+".
    QString text = QStringLiteral("row %1 of %2").arg(current < 0 ? 0 : current + 1).arg(rows);
    if (bound_ && !model_->rowCountExact()) text += QLatin1Char('+');
    text += captionNote_;
    caption_->setText(text);
    fitCaption();
}

void DataControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCaption();
}

// The bar keeps its size; a long count makes the caption's letters smaller instead of cutting it.
void DataControl::fitCaption() {
    // Reckoned from the buttons' fixed widths and not from the label's width, so it does not
    // matter whether the layout has placed the label yet.
    int room = contentsRect().width() - 2;  // the bar's margins
    for (const QToolButton* button : {first_, previous_, next_, last_}) room -= button->width();
    // Starts from the control's own font, since the label's may have been made smaller by an
    // earlier call; this lets the letters grow back when there is room again.
    QFont font = this->font();
    // A font set in pixels has no point size and reports -1; 9 stands in for it.
    const qreal largest = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    constexpr qreal kSmallest = 4;
    // Tries 9, 8.5, 8 and so on down to 4. If even 4 is too wide, the font stays at 4 and the tool
    // tip still gives the whole caption.
    for (qreal size = largest; size >= kSmallest; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(caption_->text()) <= room) break;
    }
    caption_->setFont(font);
    caption_->setToolTip(caption_->text());
}
