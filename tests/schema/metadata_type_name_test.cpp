// The type names of the metadata codes.
#include "schema/metadata_type_name.h"

#include <gtest/gtest.h>

#include <climits>

#include "failure/failure.h"

namespace {

// Checks the lookup from metadata codes to type names in both directions of use: each code from 1
// to 24 has its fixed name, and a code outside that range throws a failure.
TEST(MetadataTypeName, NamesCodesOneToTwentyFour) {
    const std::vector<std::string> names = {
        "Table",          "View",           "Column",      "Column List", "Type",
        "Type Attribute", "Attribute List", "Type Method", "Method List", "Type Method Argument",
        "Result",         "Procedure",      "Function",    "Argument",    "Argument List",
        "Package",        "Package List",   "Collection",  "Synonym",     "Sequence",
        "Schema",         "Object List",    "Schema List", "Database"};
    // Codes start at one and the vector at zero, so code 1 is compared with names[0] and code 24
    // with names[23].
    for (int code = 1; code <= 24; ++code)
        EXPECT_EQ(Module1::MetadataTypeName(code), names[static_cast<std::size_t>(code - 1)])
            << "code " << code;
}

TEST(MetadataTypeName, OtherCodesFailWithTheirNumber) {
    // 0 and 25 lie just outside the range, and 32768 is one more than a signed 16-bit number can
    // hold.
    for (const int code : {0, 25, -1, 32768, INT_MIN, INT_MAX}) {
        try {
            Module1::MetadataTypeName(code);
            ADD_FAILURE() << "code " << code << " got a name";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, failures::kNoTypeName);
            EXPECT_NE(failure.message.find(std::to_string(code)), std::string::npos) << failure.message;
        }
    }
}

}  // namespace
