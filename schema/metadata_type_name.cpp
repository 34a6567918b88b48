/*
 * Turns a metadata type code into its display name by position in a fixed table, rejecting codes
 * outside it.
 */
#include "schema/metadata_type_name.h"

#include <array>
#include <string_view>

#include "failure/failure.h"

namespace Module1 {

namespace {

// Order matters: code 1 is the first entry, Table, and code 24 the last, Database.
constexpr std::array<std::string_view, 24> kNames = {
    "Table",          "View",           "Column",      "Column List", "Type",
    "Type Attribute", "Attribute List", "Type Method", "Method List", "Type Method Argument",
    "Result",         "Procedure",      "Function",    "Argument",    "Argument List",
    "Package",        "Package List",   "Collection",  "Synonym",     "Sequence",
    "Schema",         "Object List",    "Schema List", "Database",
};

}  // namespace

std::string MetadataTypeName(int code) {
    // Checked before the cast: code 0 would otherwise wrap to a huge index.
    if (code < 1 || code > static_cast<int>(kNames.size())) throw failures::noTypeName(code);
    return std::string(kNames[static_cast<std::size_t>(code - 1)]);
}

}  // namespace Module1
