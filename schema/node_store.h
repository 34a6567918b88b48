// The nodes of the schema tree in flat arrays, as the model behind the tree view. Nodes are numbered
// from 1 in the order they are added and are never removed.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_list.h"
#include "schema/chunked_array.h"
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
    int addRoot(const std::string& text) override;
    int addChild(int parentIndex, const std::string& text) override;
    void setImage(int index, int image) override;
    void setSelectedImage(int index, int image) override;

    void setImageList(platform::ImageList images);

    // Node numbers 1 to nodeCount(); 0 stands for the top level.
    int nodeCount() const { return static_cast<int>(parent_.size()) - 1; }
    bool contains(int index) const { return index >= 1 && index <= nodeCount(); }
    std::string text(int index) const;
    int image(int index) const;          // 0 when not set
    int selectedImage(int index) const;  // 0 when not set
    int parentOf(int index) const;       // 0 for a root
    // The children of a node (0: the roots), in order, including any not yet shown to the views.
    const std::vector<std::int32_t>& childrenOf(int index) const;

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
    struct Children {
        std::vector<std::int32_t> nodes;
        std::int32_t shown = 0;  // how many of them the views know about
    };

    void check(int index) const;
    static void checkPicture(int image);
    int append(int parentIndex, const std::string& text);
    Children& childrenSlot(int index);
    const Children* childrenIfAny(int index) const;
    QIcon icon(int image, int selectedImage) const;
    void publishPending();

    platform::ImageList images_;

    // Per node, index 0 being the top level.
    ChunkedArray<std::int32_t> parent_;
    ChunkedArray<std::int32_t> row_;
    ChunkedArray<std::int32_t> childSlot_;  // into children_, -1 for none
    ChunkedArray<std::uint64_t> textEnd_;   // the node's text ends here in text_, and the next one starts
    ChunkedArray<std::uint8_t> image_;
    ChunkedArray<std::uint8_t> selectedImage_;
    ChunkedArray<Children, 12> children_;
    ChunkedArray<char, 20> text_;

    int batchDepth_ = 0;
    int firstBatchNode_ = 0;                    // nodes from here on were added inside the current batch
    std::vector<std::int32_t> pendingParents_;  // older nodes that received children in the batch

    // Icons by (image, selected image), made on first use: a few pairs serve every node.
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};

}  // namespace schema
