// Which rows of a table a record set shows and in what order: conditions on columns and one sort
// column. The values travel as bound parameters; only quoted names reach the SQL text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/row_search.h"
#include "dbclient/value.h"

namespace dbclient {

struct ColumnFilter {
    enum class Op {
        Contains,
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        Between,
        IsNull,
        IsNotNull
    };
    int column = 0;
    Op op = Op::Contains;
    std::vector<Value> values;  // one, two for Between, none for the NULL tests
    bool operator==(const ColumnFilter&) const = default;
};

struct ColumnSort {
    int column = 0;
    bool descending = false;
    bool operator==(const ColumnSort&) const = default;
};

struct RowView {
    std::vector<ColumnFilter> filters;  // all must hold
    std::optional<ColumnSort> sort;
    bool plain() const { return filters.empty() && !sort; }
    bool operator==(const RowView&) const = default;
};

// A statement's text under construction with its bound values, in the order of their marks.
class BoundSql {
  public:
    // `numbered`: marks "$1", "$2" ...; otherwise "?".
    explicit BoundSql(bool numbered) : numbered_(numbered) {}
    // The mark for `value`, which is bound at that place.
    std::string bind(const Value& value);
    const std::vector<Value>& values() const { return values_; }
    std::vector<Value>& values() { return values_; }
    bool numbered() const { return numbered_; }

  private:
    bool numbered_;
    std::vector<Value> values_;
};

// What a backend tells the builder about its SQL.
struct ViewDialect {
    // A column of the table as an expression ("t."col"").
    std::function<std::string(int column)> column;
    // "contains" as a condition on `column`, given the mark of a LIKE pattern escaped with '!'.
    std::function<std::string(const std::string& column, const std::string& mark)> contains;
    bool nullsSortLow = true;  // whether NULL comes before every value in ascending order
};

// Fails (Failure 440) unless every column the view names is one of the `count` columns.
void checkColumns(const RowView& view, std::size_t count);

// "%text%" with %, _ and the escape character '!' taken literally.
std::string containsPattern(const std::string& text);

// The filters as one condition (empty when there are none), their values bound into `sql`.
std::string filterCondition(const RowView& view, const ViewDialect& dialect, BoundSql& sql);

// The rows in which `search` finds its text: "contains" on its column, or on any of the `columns`,
// by the same rule as a filter's.
std::string searchCondition(const RowSearch& search, std::size_t columns, const ViewDialect& dialect,
                            BoundSql& sql);

// The condition that a row comes strictly after (`after`) or before the row whose sort value is
// `value`, in the ascending order "sort column, then identity". `keyCompare` binds the identity's
// own comparison the same way (e.g. "(k1, k2) > ($3, $4)") when it is called.
std::string sortBoundCondition(const std::string& sortColumn, const Value& value,
                               const std::function<std::string(BoundSql&)>& keyCompare, bool after,
                               bool nullsSortLow, BoundSql& sql);

// "ORDER BY"'s list: the sort column, then the identity's columns, all the same way.
std::string orderList(const std::optional<std::string>& sortColumn, const std::vector<std::string>& keys,
                      bool descending);

// " LIMIT n", and " OFFSET k" when `skip` is not 0, as literal numbers.
std::string limitText(int limit, std::int64_t skip);

// The rows after (`later`) or before the row with key `bound`, in the record set's order, and
// that row itself when `inclusive`; every row when `bound` is null. A sorted set's keys hold the
// sort value ahead of the identity.
struct RowRange {
    const std::vector<Value>* bound = nullptr;
    bool later = true;
    bool inclusive = false;
};

// A sorted or filtered read of one table, as its backend writes it.
struct ViewSql {
    ViewDialect dialect;
    std::size_t columns = 0;                // the table's fields, for a search in any of them
    std::optional<std::string> sortColumn;  // the view's sort column as an expression
    std::string select;                     // a row as read: its key, then its fields
    std::string from;                       // the table as FROM names it
    std::vector<std::string> keys;          // the identity's columns, for ORDER BY
    // The identity compared with a bound's `identity` in its ascending order: after it (else
    // before), or equal too when `inclusive`; its values bound into `sql`.
    std::function<std::string(const std::vector<Value>& identity, bool after, bool inclusive, BoundSql& sql)>
        identityCompare;
};

// The conditions of a read of `view`: the filters, the search when there is one, and the side of
// the range's bound, by sort value and then identity.
std::vector<std::string> viewConditions(const RowView& view, const ViewSql& how, const RowRange& range,
                                        const RowSearch* search, BoundSql& sql);

// The rows of `range` in the view's order (reversed when `backward`) without their LIMIT.
std::string viewPageSql(const RowView& view, const ViewSql& how, const RowRange& range,
                        const RowSearch* search, bool backward, BoundSql& sql);

// How many rows come before the row with key `key` in the view's order.
std::string countBeforeSql(const RowView& view, const ViewSql& how, const std::vector<Value>& key,
                           BoundSql& sql);

}  // namespace dbclient
