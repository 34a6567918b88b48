/*
 * Turns a view, a search and a key range into SQL text, collecting the values aside in a BoundSql.
 * viewPageSql and countBeforeSql both take their WHERE terms from viewConditions, which adds the
 * filters, the search and the range's bound in that order. A "?" is tied to its value by position
 * alone, so values have to be bound in the order their marks stand in the text. checkColumns is a
 * separate step that no builder here calls.
 */
#include "dbclient/row_view.h"

#include "dbclient/text_util.h"
#include "failure/failure.h"

namespace dbclient {

std::string BoundSql::bind(const Value& value) {
    values_.push_back(value);
    return numbered_ ? "$" + std::to_string(values_.size()) : std::string("?");
}

// Messages count columns from 1: with four columns, column 4 is refused as "column 5".
void checkColumns(const RowView& view, std::size_t count) {
    const auto bad = [count](int column) { return column < 0 || static_cast<std::size_t>(column) >= count; };
    for (const ColumnFilter& filter : view.filters)
        if (bad(filter.column))
            throw failures::component("the rows have no column " + std::to_string(filter.column + 1));
    if (view.sort && bad(view.sort->column))
        throw failures::component("the rows have no column " + std::to_string(view.sort->column + 1));
}

std::string containsPattern(const std::string& text) {
    std::string pattern = "%";
    for (const char c : text) {
        // The escape character is escaped too, or a typed "!" would act on the character after it:
        // "5%!" becomes "%5!%!!%".
        if (c == '%' || c == '_' || c == '!') pattern += '!';
        pattern += c;
    }
    return pattern + "%";
}

namespace {

std::string comparison(ColumnFilter::Op op) {
    using Op = ColumnFilter::Op;
    switch (op) {
        case Op::Equal:
            return " = ";
        case Op::NotEqual:
            return " <> ";
        case Op::Less:
            return " < ";
        case Op::LessEqual:
            return " <= ";
        case Op::Greater:
            return " > ";
        case Op::GreaterEqual:
            return " >= ";
        // Contains, Between and the NULL tests have no plain operator; filterCondition handles
        // them before it gets here.
        default:
            return {};
    }
}

const Value& valueOf(const ColumnFilter& filter, std::size_t index) {
    if (index >= filter.values.size()) throw failures::component("a filter lacks its value");
    return filter.values[index];
}

}  // namespace

std::string filterCondition(const RowView& view, const ViewDialect& dialect, BoundSql& sql) {
    using Op = ColumnFilter::Op;
    std::vector<std::string> terms;
    for (const ColumnFilter& filter : view.filters) {
        const std::string column = dialect.column(filter.column);
        switch (filter.op) {
            case Op::Contains:
                terms.push_back(
                    dialect.contains(column, sql.bind(containsPattern(toText(valueOf(filter, 0))))));
                break;
            case Op::Between: {
                // Bound in a statement of its own because the operands of + may be evaluated in
                // either order; otherwise the upper value could be bound first and the two "?"
                // would swap.
                const std::string low = sql.bind(valueOf(filter, 0));
                terms.push_back(column + " BETWEEN " + low + " AND " + sql.bind(valueOf(filter, 1)));
                break;
            }
            case Op::IsNull:
                terms.push_back(column + " IS NULL");
                break;
            case Op::IsNotNull:
                terms.push_back(column + " IS NOT NULL");
                break;
            default:
                terms.push_back(column + comparison(filter.op) + sql.bind(valueOf(filter, 0)));
                break;
        }
    }
    // The parentheses keep the terms together when the caller joins more conditions; the empty
    // text tells viewConditions to add nothing.
    return terms.empty() ? std::string() : "(" + joined(terms, " AND ") + ")";
}

std::string searchCondition(const RowSearch& search, std::size_t columns, const ViewDialect& dialect,
                            BoundSql& sql) {
    const std::string pattern = containsPattern(search.text);
    if (search.column) return dialect.contains(dialect.column(*search.column), sql.bind(pattern));
    std::vector<std::string> terms;
    std::string mark;
    for (std::size_t i = 0; i < columns; ++i) {
        // A numbered mark serves every column; a "?" is bound once for each.
        if (mark.empty() || !sql.numbered()) mark = sql.bind(pattern);
        terms.push_back(dialect.contains(dialect.column(static_cast<int>(i)), mark));
    }
    // With no columns nothing can match, and viewConditions adds this text unchecked, so it has to
    // be a valid condition that is false.
    return terms.empty() ? std::string("(1 = 0)") : "(" + joined(terms, " OR ") + ")";
}

std::string sortBoundCondition(const std::string& sortColumn, const Value& value,
                               const std::function<std::string(BoundSql&)>& keyCompare, bool after,
                               bool nullsSortLow, BoundSql& sql) {
    // NULLs lie together at one end; whether that end is ahead decides how they join the bound.
    const bool nullsAhead = after != nullsSortLow;
    // Comparing with NULL is never true, so a NULL bound needs IS NULL tests. If the NULLs lie
    // ahead, only the NULL rows further on by key remain; if not, every row with a value is ahead
    // as well.
    if (isNull(value)) {
        if (nullsAhead) return "(" + sortColumn + " IS NULL AND " + keyCompare(sql) + ")";
        return "(" + sortColumn + " IS NOT NULL OR " + keyCompare(sql) + ")";
    }
    const std::string op = after ? ">" : "<";
    // "s >= v AND (s > v OR key)": a range of the sort column's index, then the ties.
    const std::string first = sql.bind(value);
    // Bound twice because the text names it twice, and before keyCompare adds its own: for value 5
    // and key 9 the order is 5, 5, 9.
    const std::string second = sql.bind(value);
    const std::string core = "(" + sortColumn + " " + op + "= " + first + " AND (" + sortColumn + " " + op +
                             " " + second + " OR " + keyCompare(sql) + "))";
    // A NULL sort value fails the core comparison, so those rows need a term of their own when
    // they lie ahead and drop out by themselves when they do not.
    return nullsAhead ? "(" + sortColumn + " IS NULL OR " + core + ")" : core;
}

std::string orderList(const std::optional<std::string>& sortColumn, const std::vector<std::string>& keys,
                      bool descending) {
    std::vector<std::string> items;
    if (sortColumn) items.push_back(*sortColumn);
    for (const std::string& key : keys) items.push_back(key);
    // DESC applies to one item only, so each gets it; otherwise ties would run against the
    // direction the bound assumes. The place of NULLs is left to the database, which nullsSortLow
    // has to match.
    if (descending)
        for (std::string& item : items) item += " DESC";
    return joined(items, ", ");
}

std::string limitText(int limit, std::int64_t skip) {
    return " LIMIT " + std::to_string(limit) + (skip > 0 ? " OFFSET " + std::to_string(skip) : std::string());
}

std::vector<std::string> viewConditions(const RowView& view, const ViewSql& how, const RowRange& range,
                                        const RowSearch* search, BoundSql& sql) {
    const bool descending = view.sort && view.sort->descending;
    // In a descending view later rows have smaller values: after sort value 5 come those with 5 or
    // less, so `after` is false.
    const bool after = range.later != descending;  // in the ascending order
    std::vector<std::string> where;
    if (const std::string filter = filterCondition(view, how.dialect, sql); !filter.empty())
        where.push_back(filter);
    if (search) where.push_back(searchCondition(*search, how.columns, how.dialect, sql));
    if (range.bound) {
        const std::vector<Value>& bound = *range.bound;
        // A sorted key {5, 9} splits into sort value 5 and identity {9}; it must not be empty, as
        // its first value is taken unchecked.
        const std::vector<Value> identity =
            how.sortColumn ? std::vector<Value>(bound.begin() + 1, bound.end()) : bound;
        // A callback rather than finished text, so that the identity's values are bound only once
        // the sort value has been. `inclusive` matters here alone, since the bound's own row ties
        // on the sort value.
        const auto keyCompare = [&](BoundSql& into) {
            return how.identityCompare(identity, after, range.inclusive, into);
        };
        where.push_back(how.sortColumn ? sortBoundCondition(*how.sortColumn, bound.front(), keyCompare, after,
                                                            how.dialect.nullsSortLow, sql)
                                       : keyCompare(sql));
    }
    return where;
}

std::string viewPageSql(const RowView& view, const ViewSql& how, const RowRange& range,
                        const RowSearch* search, bool backward, BoundSql& sql) {
    const bool descending = view.sort && view.sort->descending;
    const std::vector<std::string> where = viewConditions(view, how, range, search, sql);
    std::string text = "SELECT " + how.select + " FROM " + how.from;
    if (!where.empty()) text += " WHERE " + joined(where, " AND ");
    // `backward` turns the order but not the range: with `later` false it puts the rows nearest
    // the bound first, where a LIMIT keeps them. A descending view read backward is in ascending
    // order.
    return text + " ORDER BY " + orderList(how.sortColumn, how.keys, backward != descending);
}

std::string countBeforeSql(const RowView& view, const ViewSql& how, const std::vector<Value>& key,
                           BoundSql& sql) {
    // Strictly before the key, so the count is the row's 0-based position. The bound always gives
    // a condition, hence WHERE needs no test for an empty list.
    const std::vector<std::string> where = viewConditions(view, how, {&key, false, false}, nullptr, sql);
    return "SELECT count(*) FROM " + how.from + " WHERE " + joined(where, " AND ");
}

}  // namespace dbclient
