/*
 * Serves the schema tree to Qt views from a flat node table and tells them of new rows and changed
 * pictures. Additions, single or joined from a branch, pass through inserting, which either
 * announces them at once or, inside a batch, notes the parent's old child count. Until the batch
 * ends, index and rowCount answer with that old count, so the views never see rows they were not
 * told of. A model index carries its node's number as internal id, which nodeOf and indexOf
 * translate.
 */
#include "schema/node_store.h"

#include <algorithm>
#include <limits>

#include "failure/failure.h"
#include "schema/node_branch.h"

namespace schema {

NodeStore::NodeStore(platform::ImageList images, QObject* parent)
    : QAbstractItemModel(parent), images_(std::move(images)) {}

NodeStore::Batch::Batch(NodeStore& store) : store_(store) {
    // Only the outermost batch sets the boundary; with 7 nodes present it becomes 8, and nested
    // batches leave it alone.
    if (store_.batchDepth_++ == 0) store_.firstBatchNode_ = store_.nodeCount() + 1;
}

NodeStore::Batch::~Batch() {
    if (--store_.batchDepth_ == 0) store_.publishPending();
}

void NodeStore::publishPending() {
    for (const auto& [node, shown] : pendingParents_) {
        // The old count must still be in shownBefore_ here and be gone before endInsertRows,
        // because Qt expects rowCount to grow between the two calls. A node that went from 3
        // children to 5 announces rows 3 to 4. Parents later in the list keep reporting their old
        // counts until their turn.
        beginInsertRows(indexOf(node), shown, childCount(node) - 1);
        shownBefore_.erase(node);
        endInsertRows();
    }
    pendingParents_.clear();
    shownBefore_.clear();
}

void NodeStore::outOfRange() {
    throw failures::indexOutOfRange();
}

int NodeStore::shownChildren(int index) const {
    if (!shownBefore_.empty())
        if (const auto found = shownBefore_.find(index); found != shownBefore_.end()) return found->second;
    return childCount(index);
}

// The row must be below childCount(parent). The last and first child are read straight from the
// sibling ring; a row in between needs the cached list.
int NodeStore::childAt(int parent, int row) const {
    const NodeTable::Node& node = table_[parent];
    const NodeTable::Node& last = table_[node.lastChild];
    if (row == last.row) return node.lastChild;
    if (row == 0) return last.next;
    auto& rows = rows_[parent];
    // A list just created by the lookup above is empty and fails this test as well. If the last
    // child has row 4, the list must hold 5 entries, or it is rebuilt by one trip round the ring.
    if (rows.size() != static_cast<std::size_t>(last.row) + 1) {
        rows.clear();
        rows.reserve(static_cast<std::size_t>(last.row) + 1);
        for (std::int32_t child = last.next;; child = table_[child].next) {
            rows.push_back(child);
            if (child == node.lastChild) break;
        }
    }
    return rows[static_cast<std::size_t>(row)];
}

int NodeStore::append(int parentIndex, std::string_view text) {
    // Stored first: a text that cannot be stored leaves neither a node nor a half-told insertion.
    const NodeTexts::Ref stored = table_.storeText(text);
    return link(parentIndex, childCount(parentIndex), stored);
}

template <class Add>
void NodeStore::inserting(int parentIndex, int row, int count, Add add) {
    // Inside a batch the views hear of new nodes only through the oldest new ancestor's insertion.
    const bool announce = batchDepth_ == 0;
    if (announce) {
        beginInsertRows(indexOf(parentIndex), row, row + count - 1);
    } else if (parentIndex < firstBatchNode_ && shownBefore_.emplace(parentIndex, row).second) {
        pendingParents_.emplace_back(parentIndex, row);
    }
    add();
    if (announce) endInsertRows();
}

int NodeStore::link(int parentIndex, int row, NodeTexts::Ref text) {
    int node = 0;
    inserting(parentIndex, row, 1, [&] {
        node = table_.link(parentIndex, row, text);
        // A list already built for this parent grows with it, which spares childAt a rebuild.
        // While no list exists, the lookup per added node is saved.
        if (!rows_.empty())
            if (const auto cached = rows_.find(parentIndex); cached != rows_.end())
                cached->second.push_back(node);
    });
    return node;
}

std::unique_ptr<TreeTarget> NodeStore::branch() const {
    return std::make_unique<NodeBranch>();
}

void NodeStore::join(int parentIndex, TreeTarget& branch) {
    check(parentIndex);
    auto* const part = dynamic_cast<NodeBranch*>(&branch);
    if (!part) throw failures::component("a tree can only join a branch it made");
    NodeTable& nodes = part->table();
    const int count = nodes.childCount(0);
    // An empty branch has to stop here: a count of 0 would announce a range that ends before it
    // starts.
    if (count == 0) return;
    // Only the branch's top nodes are counted; deeper ones are found by the views through their
    // parents. Three top nodes joined under a node with 2 children become rows 2 to 4.
    inserting(parentIndex, childCount(parentIndex), count, [&] {
        table_.join(parentIndex, std::move(nodes));
        // The rows a view asked for are looked up again.
        rows_.erase(parentIndex);
    });
}

int NodeStore::addRoot(std::string_view text) {
    // Calls append directly because check rejects 0; for the same reason addChild cannot be used
    // to add a root.
    return append(0, text);
}

int NodeStore::addChild(int parentIndex, std::string_view text) {
    check(parentIndex);
    return append(parentIndex, text);
}

int NodeStore::addChildKnown(int parentIndex, const dbclient::AttributeKey& key) {
    check(parentIndex);
    const std::optional<NodeTexts::Ref> text = table_.known(key);
    if (!text) return 0;
    // Has to come before link, which may tell the views of the row before the node exists. On the
    // other path storeText makes this check.
    table_.checkRoom();
    return link(parentIndex, childCount(parentIndex), *text);
}

int NodeStore::addChildKeyed(int parentIndex, std::string_view text, const dbclient::AttributeKey& key) {
    const int node = addChild(parentIndex, text);
    table_.remember(key, node);
    return node;
}

void NodeStore::tellPicture(int index) {
    const QModelIndex changed = indexOf(index);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

void NodeStore::setImage(int index, int image) {
    check(index);
    checkPicture(image);
    table_[index].image = static_cast<std::uint8_t>(image);
    pictureChanged(index);
}

void NodeStore::setSelectedImage(int index, int image) {
    check(index);
    checkPicture(image);
    table_[index].selectedImage = static_cast<std::uint8_t>(image);
    pictureChanged(index);
}

void NodeStore::setObject(int index, const std::string& schemaName, const std::string& objectName) {
    check(index);
    table_.setObject(index, schemaName, objectName);
}

std::optional<TreeObject> NodeStore::objectOf(int index) const {
    // Unlike the other readers, an unknown index does not fail here but gives no object.
    return table_.objectOf(index);
}

void NodeStore::setImageList(platform::ImageList images) {
    images_ = std::move(images);
    // Icons are cached by picture numbers alone, so those made from the old list would be served
    // for the new one.
    icons_.clear();
    // Every node's picture may change; one range cannot name nodes at every level, a layout change can.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

std::string NodeStore::text(int index) const {
    check(index);
    return table_.textOf(index).toStdString();
}

int NodeStore::image(int index) const {
    check(index);
    return table_[index].image;
}

int NodeStore::selectedImage(int index) const {
    check(index);
    return table_[index].selectedImage;
}

int NodeStore::parentOf(int index) const {
    check(index);
    return table_[index].parent;
}

std::vector<std::int32_t> NodeStore::childrenOf(int index) const {
    if (index != 0) check(index);
    std::vector<std::int32_t> children;
    const int count = childCount(index);
    children.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) children.push_back(childAt(index, row));
    return children;
}

int NodeStore::nodeOf(const QModelIndex& index) const {
    // An index of another model counts as the top level, the same as an invalid one.
    if (!index.isValid() || index.model() != this) return 0;
    return static_cast<int>(index.internalId());
}

QModelIndex NodeStore::indexOf(int node) const {
    if (!contains(node)) return {};
    return createIndex(table_[node].row, 0, static_cast<quintptr>(node));
}

QModelIndex NodeStore::index(int row, int column, const QModelIndex& parent) const {
    const int node = nodeOf(parent);
    // Bounded by the rows the views know of, not by childCount, so nodes of an open batch stay out
    // of reach.
    if (column != 0 || row < 0 || row >= shownChildren(node)) return {};
    return createIndex(row, 0, static_cast<quintptr>(childAt(node, row)));
}

QModelIndex NodeStore::parent(const QModelIndex& child) const {
    const int node = nodeOf(child);
    return node == 0 ? QModelIndex() : indexOf(table_[node].parent);
}

int NodeStore::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0) return 0;
    return shownChildren(nodeOf(parent));
}

int NodeStore::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

bool NodeStore::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QIcon NodeStore::icon(int image, int selectedImage) const {
    const auto key = std::make_pair(image, selectedImage);
    if (const auto found = icons_.find(key); found != icons_.end()) return found->second;

    const QPixmap normal = images_.picture(image);
    // Without a selected picture the node keeps its own picture while selected.
    const QPixmap selected = selectedImage != 0 ? images_.picture(selectedImage) : normal;
    QIcon made;
    if (!normal.isNull()) made.addPixmap(normal, QIcon::Normal);
    if (!selected.isNull()) made.addPixmap(selected, QIcon::Selected);
    // An icon without pictures is kept too, so a missing picture is not looked up again for each
    // node.
    icons_.emplace(key, made);
    return made;
}

QVariant NodeStore::data(const QModelIndex& index, int role) const {
    const int node = nodeOf(index);
    if (node == 0) return {};
    const NodeTable::Node& stored = table_[node];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:  // the whole text, however wide the node
            return table_.textOf(node);
        case Qt::DecorationRole: {
            QIcon shown = icon(stored.image, stored.selectedImage);
            // An empty value tells the view that there is no decoration, where a null icon would
            // still be a valid value.
            if (shown.isNull()) return {};
            return shown;
        }
        default:
            return {};
    }
}

Qt::ItemFlags NodeStore::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace schema
