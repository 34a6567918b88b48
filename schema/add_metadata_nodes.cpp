#include "schema/add_metadata_nodes.h"

#include <string>
#include <string_view>
#include <variant>

#include "failure/current_error.h"
#include "failure/failure.h"
#include "schema/metadata_type_name.h"

namespace Module1 {

namespace {

using dbclient::MetadataAttribute;
using dbclient::MetadataObject;

const MetadataObject& need(const std::shared_ptr<MetadataObject>& object) {
    if (!object) throw failures::missingObject();
    return *object;
}

// A value that claims to be an object must hold one; a null reference is still taken, as an
// object variable may be empty, and fails when it is first read.
std::shared_ptr<MetadataObject> nestedObject(const dbclient::AttributeValue& value) {
    if (const auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&value)) return *object;
    throw failures::typeMismatch("the attribute's value is not a metadata object");
}

std::string valueText(const dbclient::AttributeValue& value) {
    if (const auto* plain = std::get_if<dbclient::Value>(&value)) return dbclient::toText(*plain);
    throw failures::typeMismatch("a metadata object has no text form");
}

// One load's walk. Attributes held in memory are read in place and every node's text is made in one
// buffer, so the common path makes no heap object per attribute or per node.
class Walk {
  public:
    explicit Walk(schema::TreeTarget& tree) : tree_(tree) {}

    bool add(const std::shared_ptr<MetadataObject>& metadata, int parentIndex, int depth);

  private:
    bool addObject(const std::shared_ptr<MetadataObject>& nested, std::string_view name, int parentIndex,
                   int depth);
    void addValue(std::string_view name, std::string_view value, int parentIndex);
    void addInPlace(const dbclient::AttributeInPlace& read, int parentIndex);

    schema::TreeTarget& tree_;
    std::string text_;
};

bool Walk::addObject(const std::shared_ptr<MetadataObject>& nested, std::string_view name, int parentIndex,
                     int depth) {
    const int code = need(nested).Type();
    text_.assign(name).append("   (").append(MetadataTypeName(code)).append(")");
    const int node = tree_.addChild(parentIndex, text_);
    tree_.setImage(node, 1);
    tree_.setSelectedImage(node, 2);
    // A command on the node opens the object itself, whatever its name looks like.
    if (code == dbclient::type_code::kTable || code == dbclient::type_code::kView)
        tree_.setObject(node, nested->schemaName(), nested->objectName());
    return add(nested, node, depth - 1);
}

void Walk::addValue(std::string_view name, std::string_view value, int parentIndex) {
    text_.assign(name).append("   ").append(value);
    const int node = tree_.addChild(parentIndex, text_);
    tree_.setImage(node, 3);
}

void Walk::addInPlace(const dbclient::AttributeInPlace& read, int parentIndex) {
    if (read.key.empty()) {
        if (read.isText)
            addValue(read.name, read.text, parentIndex);
        else
            addValue(read.name, dbclient::toText(read.value), parentIndex);
        return;
    }
    // Most values recur from table to table: the tree may know the text by its key already.
    int node = tree_.addChildKnown(parentIndex, read.key);
    if (node == 0) {
        text_.assign(read.name).append("   ");
        if (read.isText)
            text_.append(read.text);
        else
            text_.append(dbclient::toText(read.value));
        node = tree_.addChildKeyed(parentIndex, text_, read.key);
    }
    tree_.setImage(node, 3);
}

bool Walk::add(const std::shared_ptr<MetadataObject>& metadata, int parentIndex, int depth) {
    // A negative budget would never run out on metadata that refers back to itself.
    if (depth <= 0) return false;

    bool flag = true;
    CurrentError::clear();
    // The current attribute: read in place (its name stays valid while `metadata` lives), or fetched.
    bool haveCurrent = false;
    std::string_view currentName;
    std::shared_ptr<MetadataAttribute> current;
    dbclient::AttributeInPlace inPlace;

    // Runs with the failure already current; anything failing in here leaves the walk.
    const auto addErrorNode = [&](const Failure& failure) {
        CurrentError::set(failure);
        if (!haveCurrent) throw failures::missingObject();
        std::string text = current ? current->Name() : std::string(currentName);
        tree_.addChild(parentIndex, text.append(" ").append(failure.message));
    };

    int lastIndex = -1;
    try {
        // A negative count gives no rounds, and cannot overflow on the way.
        const int count = need(metadata).AttributeCount();
        lastIndex = count > 0 ? count - 1 : -1;
    } catch (const Failure& failure) {
        addErrorNode(failure);
    }

    for (int index = 0; index <= lastIndex; ++index) {
        try {
            // A holder that knows nothing of keys leaves none behind from an earlier attribute.
            inPlace.key = {};
            if (metadata->attributeInPlace(index, inPlace)) {
                haveCurrent = true;
                currentName = inPlace.name;
                current.reset();
                if (inPlace.isObject)
                    flag = addObject(inPlace.object, inPlace.name, parentIndex, depth);
                else
                    addInPlace(inPlace, parentIndex);
                continue;
            }
            auto fetched = metadata->Attribute(index);
            if (!fetched) throw failures::missingObject();
            current = std::move(fetched);
            haveCurrent = true;

            if (current->IsMetadataObject()) {
                const auto nested = nestedObject(current->Value());
                flag = addObject(nested, current->Name(), parentIndex, depth);
            } else {
                const std::string value = valueText(current->Value());
                addValue(current->Name(), value, parentIndex);
            }
        } catch (const Failure& failure) {
            addErrorNode(failure);
        }
    }
    return flag;
}

}  // namespace

bool AddMetadataNodes(schema::TreeTarget& tree, const std::shared_ptr<MetadataObject>& metadata,
                      int parentIndex, int depth) {
    return Walk(tree).add(metadata, parentIndex, depth);
}

}  // namespace Module1
