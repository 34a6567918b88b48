/*
 * Collects nodes in a table of its own, without telling any view, until NodeStore::join takes the
 * table over. Indices are checked before the table is touched, because the table itself does not
 * check them. New nodes are linked at the row equal to the parent's current child count, so they
 * come last.
 */
#include "schema/node_branch.h"

#include <limits>

#include "failure/failure.h"

namespace schema {

void NodeBranch::check(int index) const {
    if (index < 0 || index > table_.nodeCount()) throw failures::indexOutOfRange();
}

void NodeBranch::checkNode(int index) const {
    if (index < 1) throw failures::indexOutOfRange();
    check(index);
}

int NodeBranch::addRoot(std::string_view /*text*/) {
    throw failures::indexOutOfRange();
}

int NodeBranch::addChild(int parentIndex, std::string_view text) {
    check(parentIndex);
    const NodeTexts::Ref stored = table_.storeText(text);
    return table_.link(parentIndex, table_.childCount(parentIndex), stored);
}

// A result of 0 means the key is unknown and nothing was added; it cannot be a new node, as entry
// 0 exists from the start. The room is checked here because this path skips storeText.
int NodeBranch::addChildKnown(int parentIndex, const dbclient::AttributeKey& key) {
    check(parentIndex);
    const auto text = table_.known(key);
    if (!text) return 0;
    table_.checkRoom();
    return table_.link(parentIndex, table_.childCount(parentIndex), *text);
}

int NodeBranch::addChildKeyed(int parentIndex, std::string_view text, const dbclient::AttributeKey& key) {
    const int node = addChild(parentIndex, text);
    table_.remember(key, node);
    return node;
}

void NodeBranch::setImage(int index, int image) {
    setPicture(index, image, &NodeTable::Node::image);
}

void NodeBranch::setSelectedImage(int index, int image) {
    setPicture(index, image, &NodeTable::Node::selectedImage);
}

// The range is tested before the cast, since 256 would otherwise be stored as 0.
void NodeBranch::setPicture(int index, int image, std::uint8_t NodeTable::Node::*picture) {
    checkNode(index);
    if (image < 0 || image > std::numeric_limits<std::uint8_t>::max()) throw failures::indexOutOfRange();
    table_[index].*picture = static_cast<std::uint8_t>(image);
}

void NodeBranch::setObject(int index, const std::string& schemaName, const std::string& objectName) {
    checkNode(index);
    table_.setObject(index, schemaName, objectName);
}

}  // namespace schema
