// The nodes of a tree in flat arrays, with their texts, the texts known by their keys and the objects
// nodes show: what the tree's model keeps, and what a part of a walk fills on a thread of its own
// before it is joined into the model.
#pragma once

#include <QStringDecoder>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/known_texts.h"
#include "schema/node_blocks.h"
#include "schema/node_texts.h"
#include "schema/tree_target.h"

namespace schema {

class NodeTable {
  public:
    // 24 bytes a node. A node's children form a ring through `next`, entered at the last child, so
    // appending is constant time without a list per parent.
    struct Node {
        std::int32_t parent = 0;
        std::int32_t row = 0;
        std::int32_t lastChild = 0;  // 0 for none
        std::int32_t next = 0;       // the next sibling; the last child's is the first
        NodeTexts::Ref text = 0;
        std::uint8_t image = 0;
        std::uint8_t selectedImage = 0;
    };
    static_assert(sizeof(Node) <= 24, "a node stays at 24 bytes beside its text");

    // Entry 0 stands for the top level, or for the node a part is joined under.
    NodeTable() { nodes_.emplace_back(); }

    int nodeCount() const { return static_cast<int>(nodes_.size()) - 1; }
    Node& operator[](int index) { return nodes_[static_cast<std::size_t>(index)]; }
    const Node& operator[](int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    // The last child's row says how many there are.
    int childCount(int index) const {
        const Node& node = (*this)[index];
        return node.lastChild == 0 ? 0 : (*this)[node.lastChild].row + 1;
    }

    // The text of a node, stored (or found stored) before the node is made, so a text that cannot
    // be stored leaves no node behind. Fails when the table is full.
    NodeTexts::Ref storeText(std::string_view text);
    // Appends the node as child `row` of `parentIndex`; returns its index. In line: the walk calls it
    // for every node.
    int link(int parentIndex, int row, NodeTexts::Ref text) {
        const auto node = static_cast<std::int32_t>(nodes_.size());
        // Filled where it is kept: a node put together aside and copied in costs more than the rest.
        Node& added = nodes_.emplace_back();
        added.text = text;
        added.parent = parentIndex;
        added.row = row;
        Node& parent = (*this)[parentIndex];
        if (parent.lastChild == 0) {
            added.next = node;
        } else {
            Node& last = (*this)[parent.lastChild];
            added.next = last.next;
            last.next = node;
        }
        parent.lastChild = node;
        return node;
    }
    // Fails when one more node would not have a 32-bit index.
    void checkRoom(std::size_t more = 1) const;

    std::optional<NodeTexts::Ref> known(const dbclient::AttributeKey& key) const { return known_.find(key); }
    void remember(const dbclient::AttributeKey& key, int index) { known_.remember(key, (*this)[index].text); }
    QString textOf(int index) const { return texts_.view((*this)[index].text); }

    void setObject(int index, const std::string& schemaName, const std::string& objectName);
    std::optional<TreeObject> objectOf(int index) const;

    // Moves the nodes of `part` in as the last children of `parentIndex` (part's entry 0 stands for
    // it), in their order, with their texts and objects; `part` is left empty.
    void join(int parentIndex, NodeTable&& part);

  private:
    struct Identity {
        std::int32_t node;
        std::uint32_t at;  // into identityText_: the schema's name, then the object's
        std::uint32_t schemaLength;
        std::uint32_t nameLength;
    };

    NodeBlocks<Node> nodes_;
    NodeTexts texts_;
    KnownTexts known_;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::vector<Identity> identities_;  // by node
    std::string identityText_;
};

}  // namespace schema
