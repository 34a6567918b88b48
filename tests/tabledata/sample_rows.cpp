/*
 * Builds a repeatable list of rows, writes that list to a table, and works out in plain C++ which
 * ids a sort or filter over it must give. The caller passes one vector from step to step, so the
 * table and the expected order come from the same data. The functions share no state of their own.
 */
#include "tests/tabledata/sample_rows.h"

#include <algorithm>
#include <utility>

namespace edittest {

namespace {

// A missing value becomes the bare word NULL, while an empty string becomes '' and stays distinct
// from it. Inner quotes are doubled, so it's is written 'it''s'.
std::string literal(const std::optional<std::string>& text) {
    if (!text) return "NULL";
    std::string quoted = "'";
    for (const char c : *text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::vector<SampleRow> sampleRows(int count) {
    std::vector<SampleRow> rows;
    for (int id = 1; id <= count; ++id) {
        // Ids 1, 8 and 15 all get g 1, id 7 gets 0 and id 11 gets NULL.
        SampleRow row{id, id % 11 == 0 ? std::nullopt : std::optional(id % 7), "row" + std::to_string(id)};
        switch (id) {
            case 5:
                row.s = "50%";
                break;
            case 6:
                row.s = "a_b";
                break;
            case 7:
                // Matches the pattern a_b only where the underscore acts as a wildcard, so it
                // tells that apart from id 6.
                row.s = "axb";
                break;
            case 8:
                row.s = "it's";
                break;
            case 9:
                row.s = "say \"hi\"";
                break;
            case 10:
                row.s = "wow!";
                break;
            case 12:
                row.s = "ROW Upper";
                break;
            case 13:
                row.s = std::nullopt;
                break;
            default:
                break;
        }
        rows.push_back(row);
    }
    return rows;
}

void createSampleTable(const EditBackend& backend, Kind kind, const std::vector<SampleRow>& rows) {
    const std::string w = backend.name("w");
    backend.exec("CREATE TABLE " + w + " (id integer PRIMARY KEY, g integer, s varchar(200))");
    std::string insert = "INSERT INTO " + w + " (id, g, s) VALUES ";
    // The comma hangs on the id, not the position, so `rows` must start with id 1.
    for (const SampleRow& row : rows)
        insert += (row.id > 1 ? ", (" : "(") + std::to_string(row.id) + ", " +
                  (row.g ? std::to_string(*row.g) : std::string("NULL")) + ", " + literal(row.s) + ")";
    backend.exec(insert);
    if (kind == Kind::Postgres) backend.exec("GRANT ALL ON " + w + " TO kolva");
}

std::vector<int> idsByG(const std::vector<SampleRow>& rows, Kind kind, bool descending,
                        const std::function<bool(const SampleRow&)>& keep) {
    const bool nullsLow = kind != Kind::Postgres;
    std::vector<SampleRow> kept;
    for (const SampleRow& row : rows)
        if (!keep || keep(row)) kept.push_back(row);
    std::sort(kept.begin(), kept.end(), [&](const SampleRow& a, const SampleRow& b) {
        // On PostgreSQL a NULL ranks (1, 0), after (0, 6); elsewhere it ranks (0, 0), before (1,
        // 0).
        const auto rank = [&](const SampleRow& r) {
            return r.g ? std::make_pair(nullsLow ? 1 : 0, *r.g) : std::make_pair(nullsLow ? 0 : 1, 0);
        };
        return std::make_pair(rank(a), a.id) < std::make_pair(rank(b), b.id);
    });
    std::vector<int> ids;
    for (const SampleRow& row : kept) ids.push_back(row.id);
    // Reversing the whole list turns the tie order too: 1, 8, 15 becomes 15, 8, 1.
    if (descending) std::reverse(ids.begin(), ids.end());
    return ids;
}

bool containsIgnoringAsciiCase(const std::optional<std::string>& value, std::string needle) {
    if (!value) return false;
    std::string hay = *value;
    const auto lower = [](std::string& s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    };
    lower(hay);
    lower(needle);
    return hay.find(needle) != std::string::npos;
}

}  // namespace edittest
