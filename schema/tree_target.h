// What the metadata walk needs of a tree: add nodes, set their pictures, say which object a node
// shows. Node indexes are 1-based and 32-bit, as the tree assigns them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dbclient/attribute_key.h"
#include "failure/failure.h"

namespace schema {

// The table or view an object node was made for, as the database spells it.
struct TreeObject {
    std::string schemaName;
    std::string objectName;
    bool operator==(const TreeObject&) const = default;
};

class TreeTarget {
  public:
    virtual ~TreeTarget() = default;
    // Adds a top-level node after the existing ones; returns its index.
    virtual int addRoot(std::string_view text) = 0;
    // Adds the last child of the node at `parentIndex`; returns its index. Fails for an unknown parent.
    virtual int addChild(int parentIndex, std::string_view text) = 0;
    // For a text the walk has a key for: adds the last child of `parentIndex` with the text added
    // before under `key` and returns its index, or returns 0 and adds nothing when the key is not
    // known here (always, for a tree that keeps no keys). Fails for an unknown parent.
    virtual int addChildKnown(int /*parentIndex*/, const dbclient::AttributeKey& /*key*/) { return 0; }
    // addChild, where `key` stands for `text` from now on.
    virtual int addChildKeyed(int parentIndex, std::string_view text, const dbclient::AttributeKey& /*key*/) {
        return addChild(parentIndex, text);
    }
    virtual void setImage(int index, int image) = 0;
    virtual void setSelectedImage(int index, int image) = 0;
    // Remembers the object the node at `index` shows, so a command on the node finds it again.
    virtual void setObject(int index, const std::string& schemaName, const std::string& objectName) = 0;

    // For a walk in parts: a tree of its own that one thread fills while others fill theirs, whose
    // node 0 stands for the node it will be joined under; null when this tree takes no branches.
    virtual std::unique_ptr<TreeTarget> branch() const { return nullptr; }
    // Adds the nodes of `branch`, made by branch(), as the last children of `parentIndex`, in their
    // order, and empties it.
    virtual void join(int /*parentIndex*/, TreeTarget& /*branch*/) {
        throw failures::component("this tree takes no branches");
    }
};

}  // namespace schema
