// Reading a table name back from the text of a tree node.
#pragma once

#include <string>

namespace tabledata {

struct NodeName {
    enum class Kind {
        None,  // the command ends quietly
        Ask,   // the text was empty: ask for the name
        Name,  // `name` is the name to check
    } kind = Kind::None;
    std::string name;

    bool operator==(const NodeName&) const = default;
};

// An object or value node gives the text before its first space (the attribute name); an error
// node, a text starting with a space and the root "kolva" give nothing. A text without any space is
// taken whole: a root node named after the schema object signed in with.
NodeName nameFromNodeText(const std::string& text);

}  // namespace tabledata
