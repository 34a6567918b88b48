// The data control VEXDC1: holds the bound record set, is the grid's data source, and shows a
// navigation bar (first, previous, next, last, "row N of M") while visible.
#pragma once

#include <QWidget>
#include <memory>

#include "dbclient/db_session.h"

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

private:
    RecordSetModel* model_ = nullptr;
    std::shared_ptr<dbclient::RecordSet> bound_;
};
