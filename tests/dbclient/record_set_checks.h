// Checks that the record-set tests of every backend share.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dbclient/record_set.h"
#include "failure/failure.h"

namespace dbtest {

// A cell as text; "<null>" for NULL.
inline std::string cell(dbclient::RecordSet& rs, std::int64_t row, int column) {
    const dbclient::Value& v = rs.row(row).at(static_cast<std::size_t>(column));
    return dbclient::isNull(v) ? "<null>" : dbclient::toText(v);
}

// `action` fails as the component does (440), with `text` in its message.
inline void expectFailure(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no failure; expected: " << text;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_THAT(failure.message, testing::HasSubstr(text));
    }
}

}  // namespace dbtest
