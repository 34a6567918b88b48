// Reading a table name back from the text of a tree node.
#pragma once

#include <string>

#include "dbclient/db_session.h"
#include "schema/tree_target.h"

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

// A root node's text is the schema object signed in with, so it is taken whole, spaces and all;
// "kolva" still gives nothing and an empty text asks.
NodeName nameFromRootText(const std::string& text);

// The name by which `database` finds exactly the object a node was made for: its schema and name,
// each quoted as the database quotes identifiers.
std::string nameOfObject(const dbclient::DbDatabase& database, const schema::TreeObject& object);

}  // namespace tabledata
