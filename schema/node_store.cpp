#include "schema/node_store.h"

#include <limits>

#include "failure/failure.h"

namespace schema {

NodeStore::NodeStore(platform::ImageList images, QObject* parent)
    : QAbstractItemModel(parent), images_(std::move(images)) {
    // Entry 0 of every array stands for the top level.
    parent_.push_back(0);
    row_.push_back(0);
    childSlot_.push_back(0);
    textEnd_.push_back(0);
    image_.push_back(0);
    selectedImage_.push_back(0);
    children_.emplace_back();
}

NodeStore::Batch::Batch(NodeStore& store) : store_(store) {
    if (store_.batchDepth_++ == 0) store_.firstBatchNode_ = store_.nodeCount() + 1;
}

NodeStore::Batch::~Batch() {
    if (--store_.batchDepth_ == 0) store_.publishPending();
}

void NodeStore::publishPending() {
    for (const int node : pendingParents_) {
        Children& children = children_[static_cast<std::size_t>(childSlot_[static_cast<std::size_t>(node)])];
        const int first = children.shown;
        const int last = static_cast<int>(children.nodes.size()) - 1;
        beginInsertRows(indexOf(node), first, last);
        children.shown = last + 1;
        endInsertRows();
    }
    pendingParents_.clear();
}

void NodeStore::check(int index) const {
    if (!contains(index)) throw failures::indexOutOfRange();
}

void NodeStore::checkPicture(int image) {
    if (image < 0 || image > std::numeric_limits<std::uint8_t>::max()) throw failures::indexOutOfRange();
}

NodeStore::Children& NodeStore::childrenSlot(int index) {
    auto& slot = childSlot_[static_cast<std::size_t>(index)];
    if (slot < 0) {
        children_.emplace_back();
        slot = static_cast<std::int32_t>(children_.size() - 1);
    }
    return children_[static_cast<std::size_t>(slot)];
}

const NodeStore::Children* NodeStore::childrenIfAny(int index) const {
    if (index < 0 || index > nodeCount()) return nullptr;
    const auto slot = childSlot_[static_cast<std::size_t>(index)];
    return slot < 0 ? nullptr : &children_[static_cast<std::size_t>(slot)];
}

int NodeStore::append(int parentIndex, const std::string& text) {
    if (nodeCount() == std::numeric_limits<std::int32_t>::max()) throw failures::overflow();
    const auto node = static_cast<std::int32_t>(parent_.size());
    Children& siblings = childrenSlot(parentIndex);
    const auto row = static_cast<std::int32_t>(siblings.nodes.size());

    // Inside a batch the views hear of a new node only through the oldest new ancestor's insertion.
    const bool announce = batchDepth_ == 0;
    if (announce) {
        beginInsertRows(indexOf(parentIndex), row, row);
    } else if (parentIndex < firstBatchNode_ && siblings.shown == row) {
        pendingParents_.push_back(parentIndex);
    }

    text_.append(text.data(), text.size());
    textEnd_.push_back(text_.size());
    parent_.push_back(parentIndex);
    row_.push_back(row);
    childSlot_.push_back(-1);
    image_.push_back(0);
    selectedImage_.push_back(0);
    siblings.nodes.push_back(node);
    if (announce || parentIndex >= firstBatchNode_) siblings.shown = row + 1;

    if (announce) endInsertRows();
    return node;
}

int NodeStore::addRoot(const std::string& text) {
    return append(0, text);
}

int NodeStore::addChild(int parentIndex, const std::string& text) {
    check(parentIndex);
    return append(parentIndex, text);
}

void NodeStore::setImage(int index, int image) {
    check(index);
    checkPicture(image);
    image_[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(image);
    if (batchDepth_ == 0 || index < firstBatchNode_) {
        const QModelIndex changed = indexOf(index);
        emit dataChanged(changed, changed, {Qt::DecorationRole});
    }
}

void NodeStore::setSelectedImage(int index, int image) {
    check(index);
    checkPicture(image);
    selectedImage_[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(image);
    if (batchDepth_ == 0 || index < firstBatchNode_) {
        const QModelIndex changed = indexOf(index);
        emit dataChanged(changed, changed, {Qt::DecorationRole});
    }
}

void NodeStore::setImageList(platform::ImageList images) {
    images_ = std::move(images);
    icons_.clear();
    // Every node's picture may change; one range cannot name nodes at every level, a layout change can.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

std::string NodeStore::text(int index) const {
    check(index);
    const auto begin = textEnd_[static_cast<std::size_t>(index - 1)];
    const auto end = textEnd_[static_cast<std::size_t>(index)];
    std::string text(end - begin, '\0');
    text_.copyOut(begin, end - begin, text.begin());
    return text;
}

int NodeStore::image(int index) const {
    check(index);
    return image_[static_cast<std::size_t>(index)];
}

int NodeStore::selectedImage(int index) const {
    check(index);
    return selectedImage_[static_cast<std::size_t>(index)];
}

int NodeStore::parentOf(int index) const {
    check(index);
    return parent_[static_cast<std::size_t>(index)];
}

const std::vector<std::int32_t>& NodeStore::childrenOf(int index) const {
    static const std::vector<std::int32_t> none;
    if (index != 0) check(index);
    const Children* children = childrenIfAny(index);
    return children ? children->nodes : none;
}

int NodeStore::nodeOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return 0;
    return static_cast<int>(index.internalId());
}

QModelIndex NodeStore::indexOf(int node) const {
    if (!contains(node)) return {};
    return createIndex(row_[static_cast<std::size_t>(node)], 0, static_cast<quintptr>(node));
}

QModelIndex NodeStore::index(int row, int column, const QModelIndex& parent) const {
    const Children* children = childrenIfAny(nodeOf(parent));
    if (column != 0 || row < 0 || !children || row >= children->shown) return {};
    const auto node = children->nodes[static_cast<std::size_t>(row)];
    return createIndex(row, 0, static_cast<quintptr>(node));
}

QModelIndex NodeStore::parent(const QModelIndex& child) const {
    const int node = nodeOf(child);
    return node == 0 ? QModelIndex() : indexOf(parent_[static_cast<std::size_t>(node)]);
}

int NodeStore::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Children* children = childrenIfAny(nodeOf(parent));
    return children ? children->shown : 0;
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
    icons_.emplace(key, made);
    return made;
}

QVariant NodeStore::data(const QModelIndex& index, int role) const {
    const int node = nodeOf(index);
    if (node == 0) return {};
    switch (role) {
        case Qt::DisplayRole: {
            const std::string utf8 = text(node);
            return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        }
        case Qt::DecorationRole: {
            QIcon shown =
                icon(image_[static_cast<std::size_t>(node)], selectedImage_[static_cast<std::size_t>(node)]);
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
