/*
 * Supplies walk tests with metadata that fails on demand and a tree that keeps what it is told.
 * The builders make shared attributes and objects, and the failing modifiers set a flag on the
 * instance they are given and return that same instance, so calls can be nested. A flagged read
 * throws a component failure whose text comes from the matching failure function, which lets a
 * test expect the exact words. The tree keeps its nodes in one vector: a node's index is its
 * position plus one, and 0 as a parent means the top level.
 */
#include "scripted_metadata.h"

#include "failure/failure.h"

namespace schematest {

std::string countFailure() {
    return "scripted: the attribute count cannot be read";
}
std::string fetchFailure(int index) {
    return "scripted: attribute " + std::to_string(index) + " cannot be fetched";
}
std::string nameFailure(const std::string& name) {
    return "scripted: the name of " + name + " cannot be read";
}
std::string valueFailure(const std::string& name) {
    return "scripted: the value of " + name + " cannot be read";
}
std::string isObjectFailure(const std::string& name) {
    return "scripted: " + name + " cannot tell its kind";
}

std::string ScriptedAttribute::Name() const {
    if (failName) throw failures::component(nameFailure(name_));
    return name_;
}

bool ScriptedAttribute::IsMetadataObject() const {
    if (failIsObject) throw failures::component(isObjectFailure(name_));
    return object_;
}

dbclient::AttributeValue ScriptedAttribute::Value() const {
    if (failValue) throw failures::component(valueFailure(name_));
    return value_;
}

int ScriptedObject::AttributeCount() const {
    // Counted before the failure check, so a read that throws still shows in the total.
    ++reads;
    if (failCount) throw failures::component(countFailure());
    return static_cast<int>(attributes_.size());
}

std::shared_ptr<dbclient::MetadataAttribute> ScriptedObject::Attribute(int index) const {
    ++reads;
    // Indexes start at 0, so the default of -1 matches no real attribute.
    if (index == failFetchAt) throw failures::component(fetchFailure(index));
    return attributes_.at(static_cast<std::size_t>(index));
}

std::shared_ptr<ScriptedAttribute> val(std::string name, dbclient::Value value) {
    return std::make_shared<ScriptedAttribute>(std::move(name), dbclient::AttributeValue(std::move(value)),
                                               false);
}

std::shared_ptr<ScriptedAttribute> sub(std::string name, std::shared_ptr<dbclient::MetadataObject> object) {
    return std::make_shared<ScriptedAttribute>(std::move(name), dbclient::AttributeValue(std::move(object)),
                                               true);
}

std::shared_ptr<ScriptedObject> obj(int code, std::vector<std::shared_ptr<ScriptedAttribute>> attributes) {
    return std::make_shared<ScriptedObject>(code, std::move(attributes));
}

std::shared_ptr<ScriptedObject> failingCount(std::shared_ptr<ScriptedObject> object) {
    // Changes the object itself, not a copy: every holder of the pointer sees the failure. The
    // pointer must not be null.
    object->failCount = true;
    return object;
}

std::shared_ptr<ScriptedObject> failingFetch(std::shared_ptr<ScriptedObject> object, int index) {
    object->failFetchAt = index;
    return object;
}

std::shared_ptr<ScriptedAttribute> failingName(std::shared_ptr<ScriptedAttribute> attribute) {
    attribute->failName = true;
    return attribute;
}

std::shared_ptr<ScriptedAttribute> failingValue(std::shared_ptr<ScriptedAttribute> attribute) {
    attribute->failValue = true;
    return attribute;
}

std::shared_ptr<ScriptedAttribute> failingIsObject(std::shared_ptr<ScriptedAttribute> attribute) {
    attribute->failIsObject = true;
    return attribute;
}

int RecordingTree::addRoot(std::string_view text) {
    nodes_.push_back({0, std::string(text), 0, 0, {}});
    // The count after the push is the new node's index, so the first node gets 1.
    return count();
}

int RecordingTree::addChild(int parentIndex, std::string_view text) {
    // A parent must already exist, so its index is always lower than its child's and outlineInto's
    // recursion ends. 0 is refused here; top-level nodes come from addRoot.
    if (parentIndex < 1 || parentIndex > count()) throw failures::indexOutOfRange();
    nodes_.push_back({parentIndex, std::string(text), 0, 0, {}});
    return count();
}

void RecordingTree::setImage(int index, int image) {
    nodes_.at(static_cast<std::size_t>(index - 1)).image = image;
}

void RecordingTree::setSelectedImage(int index, int image) {
    // Thrown before the store, so the node stays in the tree with its earlier selected picture.
    // The default of 0 matches no node.
    if (index == failSelectedImageOf) throw failures::component("scripted: the picture cannot be set");
    nodes_.at(static_cast<std::size_t>(index - 1)).selectedImage = image;
}

void RecordingTree::setObject(int index, const std::string& schemaName, const std::string& objectName) {
    nodes_.at(static_cast<std::size_t>(index - 1)).object = schema::TreeObject{schemaName, objectName};
}

std::vector<std::string> RecordingTree::outline(int index) const {
    std::vector<std::string> lines;
    outlineInto(index, 0, lines);
    return lines;
}

void RecordingTree::outlineInto(int index, int level, std::vector<std::string>& lines) const {
    // Scans the whole vector at each level, so siblings come out in the order they were added.
    // Starting from index 0 lists the whole tree.
    for (int child = 1; child <= count(); ++child) {
        const Node& n = node(child);
        if (n.parent != index) continue;
        // A node "Size" at level 1 with pictures 3 and 4 gives two spaces, then "Size|3|4".
        lines.push_back(std::string(static_cast<std::size_t>(level) * 2, ' ') + n.text + "|" +
                        std::to_string(n.image) + "|" + std::to_string(n.selectedImage));
        outlineInto(child, level + 1, lines);
    }
}

}  // namespace schematest
