// Metadata objects and a tree for walk tests: the metadata fails at a chosen step, the tree records
// every node and can fail when a chosen node's pictures are set.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/metadata.h"
#include "schema/tree_target.h"

namespace schematest {

class ScriptedAttribute : public dbclient::MetadataAttribute {
  public:
    ScriptedAttribute(std::string name, dbclient::AttributeValue value, bool object)
        : name_(std::move(name)), value_(std::move(value)), object_(object) {}

    std::string Name() const override;
    bool IsMetadataObject() const override;
    dbclient::AttributeValue Value() const override;

    bool failName = false;
    bool failIsObject = false;
    bool failValue = false;

  private:
    std::string name_;
    dbclient::AttributeValue value_;
    bool object_;
};

class ScriptedObject : public dbclient::MetadataObject {
  public:
    ScriptedObject(int code, std::vector<std::shared_ptr<ScriptedAttribute>> attributes)
        : code_(code), attributes_(std::move(attributes)) {}

    int TypeCode() const override { return code_; }
    int AttributeCount() const override;
    std::shared_ptr<dbclient::MetadataAttribute> Attribute(int index) const override;

    bool failCount = false;
    int failFetchAt = -1;
    mutable int reads = 0;  // count and attribute reads, to show what a walk did not touch

  private:
    int code_;
    std::vector<std::shared_ptr<ScriptedAttribute>> attributes_;
};

// The texts of the scripted failures, so expectations can name them.
std::string countFailure();
std::string fetchFailure(int index);
std::string nameFailure(const std::string& name);
std::string valueFailure(const std::string& name);
std::string isObjectFailure(const std::string& name);

// Builders: val("Name", value), sub("Name", object), obj(code, {...}), and modifiers.
std::shared_ptr<ScriptedAttribute> val(std::string name, dbclient::Value value);
std::shared_ptr<ScriptedAttribute> sub(std::string name, std::shared_ptr<dbclient::MetadataObject> object);
std::shared_ptr<ScriptedObject> obj(int code,
                                    std::vector<std::shared_ptr<ScriptedAttribute>> attributes = {});
std::shared_ptr<ScriptedObject> failingCount(std::shared_ptr<ScriptedObject> object);
std::shared_ptr<ScriptedObject> failingFetch(std::shared_ptr<ScriptedObject> object, int index);
std::shared_ptr<ScriptedAttribute> failingName(std::shared_ptr<ScriptedAttribute> attribute);
std::shared_ptr<ScriptedAttribute> failingValue(std::shared_ptr<ScriptedAttribute> attribute);
std::shared_ptr<ScriptedAttribute> failingIsObject(std::shared_ptr<ScriptedAttribute> attribute);

class RecordingTree : public schema::TreeTarget {
  public:
    struct Node {
        int parent = 0;
        std::string text;
        int image = 0;
        int selectedImage = 0;
        std::optional<schema::TreeObject> object;
    };

    int addRoot(std::string_view text) override;
    int addChild(int parentIndex, std::string_view text) override;
    void setImage(int index, int image) override;
    void setSelectedImage(int index, int image) override;
    void setObject(int index, const std::string& schemaName, const std::string& objectName) override;

    const Node& node(int index) const { return nodes_.at(static_cast<std::size_t>(index - 1)); }
    int count() const { return static_cast<int>(nodes_.size()); }
    // Every node below `index`, depth first, one line each: two spaces per level, then
    // "text|image|selected image".
    std::vector<std::string> outline(int index) const;

    int failSelectedImageOf = 0;  // node whose selected picture cannot be set

  private:
    void outlineInto(int index, int level, std::vector<std::string>& lines) const;
    std::vector<Node> nodes_;
};

}  // namespace schematest
