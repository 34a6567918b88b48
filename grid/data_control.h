// The data control VEXDC1: holds the bound record set, is the grid's data source, and shows a
// navigation bar (first, previous, next, last, "row N of M") while visible.
#pragma once

#include <QWidget>
#include <memory>

#include "dbclient/db_session.h"

class QLabel;
class QToolButton;
class RecordSetModel;

class DataControl : public QWidget {
    Q_OBJECT

  public:
    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    // Storing binds the record set: the model (and so the grid) shows and edits its rows.
    void setBoundRecordSet(std::shared_ptr<dbclient::RecordSet> recordSet);
    // Fails (Failure 440) when nothing is bound.
    std::shared_ptr<dbclient::RecordSet> BoundRecordSet() const;
    // The database behind the bound record set; fails when nothing is bound.
    std::shared_ptr<dbclient::DbDatabase> BoundDatabase() const;

    // The grid's model; it exists from construction on, empty until a record set is bound.
    RecordSetModel* model() const { return model_; }

    // Follows the grid: makes the record set's current record the one in shown row `row` and
    // updates the caption. Throws Failure.
    void setCurrentRow(int row);
    // Added to the caption after the count, as in "row 3 of 17, filtered from 10000000".
    void setCaptionNote(const QString& note);
    // Writes the current record's unwritten edits, as leaving it would. Throws Failure.
    void writeCurrentEdits();

  signals:
    // A button is about to move the current record: an open cell editor hands its value over now.
    void aboutToMove();
    // The navigation bar moved the current record to shown row `row`; the grid follows.
    void currentRowChanged(int row);
    // A failure while the bar or the model read the record set; whoever shows the control reports it.
    void failed(int number, const QString& message);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitCaption();
    enum class Move { First, Previous, Next, Last };
    void navigate(Move move);
    void updateCaption();

    RecordSetModel* model_ = nullptr;
    std::shared_ptr<dbclient::RecordSet> bound_;
    QToolButton* first_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* last_ = nullptr;
    QLabel* caption_ = nullptr;
    QString captionNote_;
};
