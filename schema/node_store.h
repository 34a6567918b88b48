// The nodes of the schema tree in flat arrays, as the model behind the tree view. Nodes are numbered
// from 1 in the order they are added and are never removed.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/image_list.h"
#include "schema/node_table.h"
#include "schema/tree_target.h"

namespace schema {

class NodeStore : public QAbstractItemModel, public TreeTarget {
    Q_OBJECT

  public:
    explicit NodeStore(platform::ImageList images = {}, QObject* parent = nullptr);

    // Holds back the views' notifications while many nodes are added: the new rows under each node
    // that existed before reach the views as one insertion when the last batch ends.
    class Batch {
      public:
        explicit Batch(NodeStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        NodeStore& store_;
    };

    // TreeTarget. An unknown index, or a picture number outside 0 to 255, fails with
    // failures::indexOutOfRange.
    int addRoot(std::string_view text) override;
    int addChild(int parentIndex, std::string_view text) override;
    int addChildKnown(int parentIndex, const dbclient::AttributeKey& key) override;
    int addChildKeyed(int parentIndex, std::string_view text, const dbclient::AttributeKey& key) override;
    void setImage(int index, int image) override;
    void setSelectedImage(int index, int image) override;
    void setObject(int index, const std::string& schemaName, const std::string& objectName) override;
    std::unique_ptr<TreeTarget> branch() const override;
    void join(int parentIndex, TreeTarget& branch) override;

    void setImageList(platform::ImageList images);

    // Node numbers 1 to nodeCount(); 0 stands for the top level.
    int nodeCount() const { return table_.nodeCount(); }
    bool contains(int index) const { return index >= 1 && index <= nodeCount(); }
    std::string text(int index) const;
    int image(int index) const;          // 0 when not set
    int selectedImage(int index) const;  // 0 when not set
    int parentOf(int index) const;       // 0 for a root
    // The children of a node (0: the roots), in order, including any not yet shown to the views.
    std::vector<std::int32_t> childrenOf(int index) const;
    // The object an object node was made for, when the walk said so.
    std::optional<TreeObject> objectOf(int index) const;

    // The node of a model index (0 for the invalid index) and back.
    int nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(int node) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    // Asked for every node the walk adds, so the common case stays in line.
    void check(int index) const {
        if (!contains(index)) [[unlikely]]
            outOfRange();
    }
    static void checkPicture(int image) {
        if (image < 0 || image > std::numeric_limits<std::uint8_t>::max()) [[unlikely]]
            outOfRange();
    }
    [[noreturn]] static void outOfRange();
    int append(int parentIndex, std::string_view text);
    int link(int parentIndex, int row, NodeTexts::Ref text);
    int childCount(int index) const { return table_.childCount(index); }
    // Tells the views of `count` new children of `parentIndex` from `row` on, or keeps them for the
    // end of the batch; `add` makes them in between.
    template <class Add>
    void inserting(int parentIndex, int row, int count, Add add);
    int shownChildren(int index) const;
    int childAt(int parent, int row) const;
    QIcon icon(int image, int selectedImage) const;
    void publishPending();
    void pictureChanged(int index) {
        // A node added inside the batch reaches the views with its pictures already set.
        if (batchDepth_ == 0 || index < firstBatchNode_) tellPicture(index);
    }
    void tellPicture(int index);

    platform::ImageList images_;

    // Index 0 stands for the top level.
    NodeTable table_;

    // The children of the nodes a view has asked for by row, so a long list is not walked per row.
    mutable std::unordered_map<std::int32_t, std::vector<std::int32_t>> rows_;

    int batchDepth_ = 0;
    int firstBatchNode_ = 0;  // nodes from here on were added inside the current batch
    // Older nodes that received children in the batch, with how many children the views know of.
    std::vector<std::pair<std::int32_t, std::int32_t>> pendingParents_;
    std::unordered_map<std::int32_t, std::int32_t> shownBefore_;

    // Icons by (image, selected image), made on first use: a few pairs serve every node.
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};

}  // namespace schema
