// Nodes a part of a walk adds on a thread of its own, for the tree's model to join in afterwards:
// node 0 stands for the node the part is joined under.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/node_table.h"
#include "schema/tree_target.h"

namespace schema {

class NodeBranch final : public TreeTarget {
  public:
    NodeTable& table() { return table_; }

    // A branch has no top level of its own.
    int addRoot(std::string_view text) override;
    int addChild(int parentIndex, std::string_view text) override;
    int addChildKnown(int parentIndex, const dbclient::AttributeKey& key) override;
    int addChildKeyed(int parentIndex, std::string_view text, const dbclient::AttributeKey& key) override;
    void setImage(int index, int image) override;
    void setSelectedImage(int index, int image) override;
    void setObject(int index, const std::string& schemaName, const std::string& objectName) override;

  private:
    // A parent may be node 0; pictures and objects belong to real nodes only.
    void check(int index) const;
    void checkNode(int index) const;
    void setPicture(int index, int image, std::uint8_t NodeTable::Node::*picture);
    NodeTable table_;
};

}  // namespace schema
