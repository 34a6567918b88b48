#include "schema/add_metadata_nodes.h"

#include <string>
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

}  // namespace

bool AddMetadataNodes(schema::TreeTarget& tree, const std::shared_ptr<MetadataObject>& metadata,
                      int parentIndex, int depth) {
    // A negative budget would never run out on metadata that refers back to itself.
    if (depth <= 0) return false;

    bool flag = true;
    CurrentError::clear();
    std::shared_ptr<MetadataAttribute> current;

    // Runs with the failure already current; anything failing in here leaves the walk.
    const auto addErrorNode = [&](const Failure& failure) {
        CurrentError::set(failure);
        if (!current) throw failures::missingObject();
        tree.addChild(parentIndex, current->Name() + " " + failure.message);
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
            auto fetched = metadata->Attribute(index);
            if (!fetched) throw failures::missingObject();
            current = std::move(fetched);

            if (current->IsMetadataObject()) {
                const auto nested = nestedObject(current->Value());
                std::string text = current->Name();
                const int code = need(nested).Type();
                text.append("   (").append(MetadataTypeName(code)).append(")");
                const int node = tree.addChild(parentIndex, text);
                tree.setImage(node, 1);
                tree.setSelectedImage(node, 2);
                // A command on the node opens the object itself, whatever its name looks like.
                if (code == dbclient::type_code::kTable || code == dbclient::type_code::kView)
                    tree.setObject(node, nested->schemaName(), nested->objectName());
                flag = AddMetadataNodes(tree, nested, node, depth - 1);
            } else {
                const std::string value = valueText(current->Value());
                std::string text = current->Name();
                text.append("   ").append(value);
                const int node = tree.addChild(parentIndex, text);
                tree.setImage(node, 3);
            }
        } catch (const Failure& failure) {
            addErrorNode(failure);
        }
    }
    return flag;
}

}  // namespace Module1
