// The data control's caption at its design size: every count up to ten billion fits uncut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "dbclient/paged_record_set.h"
#include "grid/data_control.h"
#include "platform/twips.h"

namespace {

using dbclient::RowKey;
using dbclient::StoredRow;
using dbclient::Value;

// Rows 1 .. N generated on demand, so a count no real table of a test can have is cheap.
class GeneratedRows : public dbclient::PagedRecordSet {
  public:
    // Starting the set is kept out of the constructor: while a base constructor runs, virtual
    // calls do not reach this class, so reads begun there would miss the overrides below. The
    // private constructor makes this the way to get a set.
    static std::shared_ptr<GeneratedRows> make(std::int64_t rows) {
        std::shared_ptr<GeneratedRows> set(new GeneratedRows(rows));
        set->start();
        return set;
    }
    std::shared_ptr<dbclient::DbDatabase> database() const override { return nullptr; }

  protected:
    // The id doubles as the key, so the first row follows by arithmetic: after key 5 with skip 2
    // it is 8, and with no key and no skip it is 1.
    std::vector<StoredRow> readForward(const RowKey* after, std::int64_t skip, int limit) override {
        std::vector<StoredRow> rows;
        for (std::int64_t id = (after ? std::get<std::int64_t>(after->at(0)) : 0) + skip + 1;
             id <= rows_ && static_cast<int>(rows.size()) < limit; ++id)
            rows.push_back({{Value{id}}, {Value{id}}});
        return rows;
    }
    // Mirrors readForward() with descending ids, nearest first. Without a key it starts as if from
    // one past the end: of 10 rows, skip 0 gives 10, 9, 8 and so on.
    std::vector<StoredRow> readBackward(const RowKey* before, std::int64_t skip, int limit) override {
        std::vector<StoredRow> rows;
        for (std::int64_t id = (before ? std::get<std::int64_t>(before->at(0)) : rows_ + 1) - skip - 1;
             id >= 1 && static_cast<int>(rows.size()) < limit; --id)
            rows.push_back({{Value{id}}, {Value{id}}});
        return rows;
    }
    std::int64_t countAll() override { return rows_; }
    RowKey updateRow(const RowKey& key, const std::vector<dbclient::FieldChange>&,
                     const std::vector<Value>&) override {
        return key;
    }
    void deleteRow(const RowKey&, const std::vector<Value>&) override {}
    void insertRow(const std::vector<std::pair<int, Value>>&) override {}

  private:
    explicit GeneratedRows(std::int64_t rows) : PagedRecordSet({{"id", "integer"}}, true), rows_(rows) {}
    const std::int64_t rows_;
};

TEST(DataControlCaption, EveryCountUpToTenBillionFitsUncut) {
    // 2'147'483'648 is one more than a signed 32-bit integer holds, so a count narrowed on its way
    // to the caption would show.
    const std::int64_t counts[] = {1, 9'999, 300'000, 10'000'000, 2'147'483'648, 10'000'000'000};
    for (const std::int64_t rows : counts) {
        SCOPED_TRACE(rows);
        // Placed in a window as the main window places it: its size is the window's to give.
        QWidget window;
        window.resize(platform::toPixelsX(10275), platform::toPixelsY(7125));
        // The parent window deletes the control, hence the plain new.
        DataControl& control = *new DataControl(&window);
        control.setGeometry(platform::toPixels(5640, 840, 3015, 375));
        control.setBoundRecordSet(GeneratedRows::make(rows));
        window.show();
        // On the last row the position has as many digits as the count, which gives the longest
        // caption for that count.
        QTest::mouseClick(control.findChild<QToolButton*>("cmdLast"), Qt::LeftButton);
        QApplication::processEvents();
        const auto* caption = control.findChild<QLabel*>("lblCaption");
        ASSERT_NE(caption, nullptr);
        const std::string text = "row " + std::to_string(rows) + " of " + std::to_string(rows);
        EXPECT_EQ(caption->text().toStdString(), text);
        // text() returns the whole string even when the label has no room to paint it, so the
        // width is measured separately.
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
        EXPECT_TRUE(control.rect().contains(caption->geometry()));
        EXPECT_EQ(control.size(), platform::toPixels(5640, 840, 3015, 375).size())
            << "the control keeps its size";
    }
}

}  // namespace
