// The grid's model and the data control over real SQLite record sets.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFont>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "tests/support/temp_sqlite.h"

namespace {

using testsupport::TempSqlite;

// 1000 rows: more than one page, so rows arrive in batches.
const char* const kSchema = R"sql(
    create table t (id integer primary key, name text, n integer, note text);
    with recursive k(i) as (select 1 union all select i + 1 from k where i < 1000)
    insert into t select i, 'name' || i, i * 10, 'note' from k;
    update t set note = null where id = 1;
    update t set note = '' where id = 2;
    update t set n = null where id = 3;
    create view v as select id, name from t;
)sql";

// Members are built top to bottom and destroyed in reverse, and the order matters: the file must
// exist before the constructor connects to it, and the tester, which keeps a pointer to the model,
// must go before the model does. The model starts without a record set, so each test chooses its
// own.
class ModelTest : public ::testing::Test {
  protected:
    ModelTest() : file(kSchema) {
        // The tester would fetch from inside its own reset handling; the tests fetch themselves.
        tester.setUseFetchMore(false);
        database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file.path(), "/", 0);
    }

    // Each call runs a new query and gives a separate record set. Tests keep the pointer when they
    // want to drive the same set that the model is showing.
    std::shared_ptr<dbclient::RecordSet> open(const std::string& name) {
        return database->OpenRecordSet("select * from " + database->quoteIdentifier(name), 0);
    }

    // An invalid variant also turns into the empty text here, so a test that must tell "no value"
    // from "empty value" asks the variant itself with isValid().
    QString text(int row, int column, int role = Qt::DisplayRole) const {
        return model.data(model.index(row, column), role).toString();
    }

    TempSqlite file;
    std::shared_ptr<dbclient::DbDatabase> database;
    RecordSetModel model;
    // In this mode a breach of Qt's model rules, such as a wrong row count during an insert, ends
    // the whole test run and not just one check.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ModelTest, ShowsFieldsAsColumnsAndRowsInBatches) {
    // With no record set the model must still answer: a view may ask for its size before anything
    // is bound.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.canFetchMore({}));

    model.setRecordSet(open("t"));
    ASSERT_EQ(model.columnCount(), 4);
    const QStringList headers{"id", "name", "n", "note"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);

    // The first screen comes without the rest of the table.
    const int first = model.rowCount();
    // The bounds are loose on purpose, so the batch size can change without touching the test; it
    // must only lie between 1 and 999.
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 1000);
    EXPECT_TRUE(model.canFetchMore({}));
    EXPECT_FALSE(model.allRowsShown());

    int batches = 0;
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        model.fetchMore({});
        ++batches;
        // At least one row is already shown, so at most 999 remain. Even batches of a single row
        // would need no more than 999 rounds, and the 1000th means the loop would never end.
        ASSERT_LT(batches, 1000) << "fetchMore makes no progress";
        EXPECT_GE(model.rowCount(), before);
    }
    EXPECT_GT(batches, 1);
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_TRUE(model.allRowsShown());
    EXPECT_EQ(text(999, 0), "1000");
    EXPECT_EQ(text(999, 1), "name1000");
    EXPECT_EQ(model.headerData(999, Qt::Vertical).toInt(), 1000);
}

TEST_F(ModelTest, NullIsShownAsNullAndNotAsTheEmptyText) {
    model.setRecordSet(open("t"));
    // Row 0 holds NULL, row 1 the empty text, in column "note".
    EXPECT_EQ(text(0, 3), "NULL");
    EXPECT_EQ(text(1, 3), "");
    // Both cells open as an empty editor. The word NULL belongs to the display role only; if the
    // editor offered it, it could come back as ordinary text.
    EXPECT_EQ(text(0, 3, Qt::EditRole), "");
    EXPECT_EQ(text(1, 3, Qt::EditRole), "");
    // A text cell could really hold the word NULL, so the italic font and the colour are what mark
    // a missing value. Ordinary cells return nothing for these roles and keep the view's own look.
    EXPECT_TRUE(model.data(model.index(0, 3), Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(model.data(model.index(1, 3), Qt::FontRole).isValid());
    EXPECT_TRUE(model.data(model.index(0, 3), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(1, 3), Qt::ForegroundRole).isValid());
    // Numbers line up on the right; roles the model does not serve give nothing.
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::TextAlignmentRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DecorationRole).isValid());
}

TEST_F(ModelTest, EditsGoIntoTheRowsRecordAndUpdateWritesThem) {
    auto recordSet = open("t");
    model.setRecordSet(recordSet);
    // Starting from record 0 makes the later check for 4 meaningful: it is setData that moves the
    // current record to the edited row.
    recordSet->setCurrentRecord(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(model.flags(model.index(4, 1)).testFlag(Qt::ItemIsEditable));
    // Rows count from 0 and ids from 1, so row 4 is the record with id 5. The edit stays in the
    // record set until Update sends it to the table.
    ASSERT_TRUE(model.setData(model.index(4, 1), QStringLiteral("changed")));
    EXPECT_EQ(recordSet->currentRecord(), 4);
    EXPECT_TRUE(recordSet->isEdited(4, 1));
    EXPECT_EQ(text(4, 1), "changed");
    EXPECT_EQ(changed.count(), 1);
    recordSet->Update();
    EXPECT_EQ(file.scalar("select name from t where id = 5"), "changed");

    // Leaving a NULL cell's editor empty keeps the NULL; typing a number stores a number.
    ASSERT_TRUE(model.setData(model.index(2, 2), QString()));
    EXPECT_FALSE(recordSet->isEdited(2, 2));
    EXPECT_EQ(text(2, 2), "NULL");
    ASSERT_TRUE(model.setData(model.index(2, 2), QStringLiteral("77")));
    EXPECT_EQ(recordSet->currentRecord(), 2);
    recordSet->Update();
    EXPECT_EQ(file.scalar("select typeof(n) || ':' || n from t where id = 3"), "integer:77");

    // Only edits are taken.
    EXPECT_FALSE(model.setData(model.index(4, 1), QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_EQ(file.scalar("select count(*) from t where name = 'x'"), "0");
}

TEST_F(ModelTest, PendingNewRowsComeAfterTheStoredRows) {
    EXPECT_EQ(model.pendingNewRows(), 0);
    // Pending rows live in the record set, so without one the call must throw. The data control
    // uses the same number, 440, when nothing is bound.
    try {
        model.setPendingNewRows(1);
        FAIL() << "pending rows without a record set";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
    }

    auto recordSet = open("t");
    model.setRecordSet(recordSet);
    // Taken before any pending row exists, so it is also the index of the first pending row: with
    // two of them, they are rows stored and stored + 1.
    const int stored = model.rowCount();
    model.setPendingNewRows(2);
    EXPECT_EQ(model.rowCount(), stored + 2);
    EXPECT_EQ(recordSet->pendingNewRows(), 2);
    EXPECT_EQ(model.headerData(stored, Qt::Vertical).toString(), "*");
    EXPECT_EQ(text(stored + 1, 1), "NULL");

    // More stored rows slide in before the pending ones.
    model.fetchMore({});
    const int moreStored = model.storedRowsShown();
    EXPECT_GT(moreStored, stored);
    EXPECT_EQ(model.rowCount(), moreStored + 2);
    EXPECT_EQ(text(moreStored - 1, 0), QString::number(moreStored));
    EXPECT_EQ(text(moreStored, 0), "NULL");

    ASSERT_TRUE(model.setData(model.index(moreStored + 1, 1), QStringLiteral("brand new")));
    EXPECT_EQ(model.currentRow(), moreStored + 1);
    recordSet->Update();
    EXPECT_EQ(file.scalar("select count(*) from t where name = 'brand new'"), "1");

    // The insert may have changed how many stored rows are shown, so the total is compared with
    // the model's present figure and not with moreStored.
    model.setPendingNewRows(0);
    EXPECT_EQ(model.rowCount(), model.storedRowsShown());
}

TEST_F(ModelTest, AViewWithoutIdentityIsNotEditable) {
    model.setRecordSet(open("v"));
    ASSERT_GT(model.rowCount(), 0);
    // The flag keeps a view from opening an editor, but code can call setData directly, so the
    // refusal is checked in both places and then in the table.
    EXPECT_FALSE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("x")));
    EXPECT_EQ(file.scalar("select name from t where id = 1"), "name1");
}

TEST_F(ModelTest, RowsShownStayWithinTheLimit) {
    model.setRecordSet(open("t"));
    model.setRowLimit(50);
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_FALSE(model.canFetchMore({}));
    // Pending rows count towards the limit too: 50 stored and 3 pending would make 53, yet no more
    // than 50 may be shown. The limit also has to survive a reload.
    model.setPendingNewRows(3);
    EXPECT_LE(model.rowCount(), 50);
    model.reload();
    EXPECT_EQ(model.rowCount(), 50);
}

TEST_F(ModelTest, ReloadShowsWhatTheTableHoldsNow) {
    auto recordSet = open("t");
    model.setRecordSet(recordSet);
    recordSet->setCurrentRecord(0);
    // Three steps in order: Delete removes id 1 from the table, Refresh makes the record set read
    // again, and reload makes the model follow it. Row 0 then holds id 2.
    recordSet->Delete();
    recordSet->Refresh();
    model.reload();
    EXPECT_EQ(text(0, 0), "2");
    EXPECT_EQ(file.scalar("select count(*) from t"), "999");
}

// The control brings its own model, so the inherited one stays unbound here; only the file, the
// database and open() are used from the base.
class DataControlTest : public ModelTest {
  protected:
    QString caption() const { return control.findChild<QLabel*>("lblCaption")->text(); }
    void press(const char* name) {
        auto* button = control.findChild<QToolButton*>(name);
        // A failed assertion leaves only this helper, not the calling test, but it does prevent a
        // click on a null button.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    DataControl control;
};

TEST_F(DataControlTest, NothingBoundIsAClearFailure) {
    for (const auto& read : {std::function<void()>([&] { control.BoundRecordSet(); }),
                             std::function<void()>([&] { control.BoundDatabase(); })}) {
        try {
            read();
            ADD_FAILURE() << "no failure with nothing bound";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_NE(failure.message.find("no record set"), std::string::npos) << failure.message;
        }
    }
    EXPECT_EQ(control.model()->rowCount(), 0);
    EXPECT_EQ(caption(), "row 0 of 0");
    press("cmdNext");  // nothing to move, nothing to fail
    EXPECT_EQ(caption(), "row 0 of 0");
}

TEST_F(DataControlTest, BindingGivesTheRecordSetAndItsDatabase) {
    auto first = open("t");
    control.setBoundRecordSet(first);
    EXPECT_EQ(control.BoundRecordSet(), first);
    EXPECT_EQ(control.BoundDatabase(), database);
    EXPECT_EQ(control.model()->recordSet(), first);

    auto second = open("v");
    // The spy starts after the first binding, so the single reset it counts belongs to the second
    // one.
    QSignalSpy reset(control.model(), &QAbstractItemModel::modelReset);
    control.setBoundRecordSet(second);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(control.BoundRecordSet(), second);
    EXPECT_EQ(control.model()->columnCount(), 2);
}

TEST_F(DataControlTest, TheBarMovesTheCurrentRecordAndCountsLate) {
    auto recordSet = open("t");
    control.setBoundRecordSet(recordSet);
    // The plus sign marks a lower bound: this many rows are known and more may follow. Row 0 means
    // that no record is current yet.
    const int firstScreen = control.model()->rowCount();
    // The count is not known yet: no full count before the first screen.
    EXPECT_EQ(caption(), QString("row 0 of %1+").arg(firstScreen));
    EXPECT_FALSE(recordSet->rowCountExact());

    QSignalSpy moved(&control, &DataControl::currentRowChanged);
    press("cmdFirst");
    EXPECT_EQ(recordSet->currentRecord(), 0);
    press("cmdNext");
    press("cmdNext");
    EXPECT_EQ(recordSet->currentRecord(), 2);
    press("cmdPrevious");
    EXPECT_EQ(recordSet->currentRecord(), 1);
    EXPECT_EQ(caption(), QString("row 2 of %1+").arg(firstScreen));

    // Going to the last row means finding the end, so from here on the total is exact and the plus
    // sign is gone.
    press("cmdLast");
    EXPECT_EQ(recordSet->currentRecord(), 999);
    EXPECT_EQ(caption(), "row 1000 of 1000");
    press("cmdNext");  // stays on the last row
    EXPECT_EQ(recordSet->currentRecord(), 999);
    // First, Next, Next, Previous and Last each change the row, which makes five signals. The
    // final Next has nowhere to go, and the check leaves open whether it sends another.
    ASSERT_GE(moved.count(), 5);
    EXPECT_EQ(moved.last().at(0).toInt(), 999);

    // The grid's side: following a row chosen there.
    control.setCurrentRow(10);
    EXPECT_EQ(recordSet->currentRecord(), 10);
    EXPECT_EQ(caption(), "row 11 of 1000");
}

}  // namespace
