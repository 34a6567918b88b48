#include "tabledata/node_name.h"

namespace tabledata {

NodeName nameFromNodeText(const std::string& text) {
    if (text == "kolva") return {};
    if (text.empty()) return {NodeName::Kind::Ask, {}};
    const std::size_t first = text.find(' ');
    if (first == std::string::npos) return {NodeName::Kind::Name, text};
    // The second piece is empty exactly when a second space follows the first at once, or the text
    // ends with its first space.
    const bool secondEmpty = first + 1 == text.size() || text[first + 1] == ' ';
    if (!secondEmpty || first == 0) return {};
    return {NodeName::Kind::Name, text.substr(0, first)};
}

NodeName nameFromRootText(const std::string& text) {
    if (text == "kolva") return {};
    if (text.empty()) return {NodeName::Kind::Ask, {}};
    return {NodeName::Kind::Name, text};
}

std::string nameOfObject(const dbclient::DbDatabase& database, const schema::TreeObject& object) {
    std::string name;
    if (!object.schemaName.empty()) name = database.quoteIdentifier(object.schemaName) + ".";
    return name + database.quoteIdentifier(object.objectName);
}

}  // namespace tabledata
