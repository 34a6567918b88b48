/*
 * Keeps node texts, the names of the objects nodes show, and the joining of one table into
 * another. Object names lie end to end in one string, and a list sorted by node says where each
 * begins. A join renumbers the part's nodes, text references and name positions by what the
 * receiving table already holds, then splices the sibling rings.
 */
#include "schema/node_table.h"

#include <algorithm>
#include <limits>

#include "failure/failure.h"

namespace schema {

void NodeTable::checkRoom(std::size_t more) const {
    // Subtracting from the limit avoids a sum that could wrap; the 1 taken off is entry 0.
    if (nodes_.size() - 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - more)
        throw failures::overflow();
}

NodeTexts::Ref NodeTable::storeText(std::string_view text) {
    checkRoom();
    return texts_.add(text, utf8_);
}

void NodeTable::setObject(int index, const std::string& schemaName, const std::string& objectName) {
    if (identityText_.size() + schemaName.size() + objectName.size() >
        std::numeric_limits<std::uint32_t>::max())
        throw failures::overflow();
    // With 10 bytes stored, "HR" and "EMP" give position 10 and lengths 2 and 3; objectOf then
    // cuts at 10 and at 12.
    const Identity identity{index, static_cast<std::uint32_t>(identityText_.size()),
                            static_cast<std::uint32_t>(schemaName.size()),
                            static_cast<std::uint32_t>(objectName.size())};
    identityText_.append(schemaName).append(objectName);
    // The walk names nodes in the order it adds them, so this is nearly always an append.
    const auto at = std::lower_bound(identities_.begin(), identities_.end(), index,
                                     [](const Identity& i, int node) { return i.node < node; });
    // Naming a node again replaces its entry, but the old names stay in identityText_ and count
    // towards its limit.
    if (at != identities_.end() && at->node == index)
        *at = identity;
    else
        identities_.insert(at, identity);
}

std::optional<TreeObject> NodeTable::objectOf(int index) const {
    const auto at = std::lower_bound(identities_.begin(), identities_.end(), index,
                                     [](const Identity& i, int node) { return i.node < node; });
    if (at == identities_.end() || at->node != index) return std::nullopt;
    return TreeObject{identityText_.substr(at->at, at->schemaLength),
                      identityText_.substr(at->at + at->schemaLength, at->nameLength)};
}

void NodeTable::join(int parentIndex, NodeTable&& part) {
    const int joined = part.nodeCount();
    if (joined == 0) return;
    // Both limits are tested before anything moves, so a failure here leaves both tables as they
    // were.
    checkRoom(static_cast<std::size_t>(joined));
    if (identityText_.size() + part.identityText_.size() > std::numeric_limits<std::uint32_t>::max())
        throw failures::overflow();

    // The part's node k becomes node k + offset; its entry 0 becomes the parent.
    const std::int32_t offset = nodeCount();
    const int rowsBefore = childCount(parentIndex);
    const NodeTexts::Ref textBase = texts_.adopt(std::move(part.texts_));
    // Copied because linking empties the part's nodes, and its lastChild is needed afterwards.
    const Node top = part[0];
    // Entry 0 is the stand-in for the parent.
    nodes_.link(std::move(part.nodes_), 1, [&](Node& node) {
        // Read before parent is overwritten. With offset 10, a node under the part's node 1 gets
        // parent 11 and keeps its row; a top node at row 1 joining 4 children gets row 5.
        const bool onTop = node.parent == 0;
        node.parent = onTop ? parentIndex : node.parent + offset;
        node.row = onTop ? node.row + rowsBefore : node.row;
        // 0 means no children and must stay 0, whereas next needs no such test, since an only
        // child points to itself.
        node.lastChild = node.lastChild == 0 ? 0 : node.lastChild + offset;
        node.next += offset;
        node.text += textBase;
    });
    // The part's top nodes join the ring of the parent's children after the last of them.
    Node& parent = (*this)[parentIndex];
    const std::int32_t last = top.lastChild + offset;
    // With children 4, 5 and joined top nodes 11, 12, node 5 now leads to 11 and 12 back to 4.
    // Without earlier children the part's ring is already closed.
    if (parent.lastChild != 0) {
        Node& oldLast = (*this)[parent.lastChild];
        const std::int32_t oldFirst = oldLast.next;
        oldLast.next = (*this)[last].next;
        (*this)[last].next = oldFirst;
    }
    parent.lastChild = last;

    const auto textOffset = static_cast<std::uint32_t>(identityText_.size());
    identityText_ += part.identityText_;
    // Joined numbers lie above all earlier ones, so appending keeps the list sorted for the binary
    // searches.
    for (const Identity& identity : part.identities_)
        identities_.push_back(
            {identity.node + offset, identity.at + textOffset, identity.schemaLength, identity.nameLength});
    // A new table restores entry 0, which nodeCount relies on; the part's texts known by key are
    // dropped, not carried over.
    part = NodeTable();
}

}  // namespace schema
