// A metadata object held in memory: the backends build these from their bulk catalog reads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/metadata.h"

namespace dbclient {

class MemoryObject : public MetadataObject, public std::enable_shared_from_this<MemoryObject> {
  public:
    MemoryObject(int typeCode, std::string schemaName = {}, std::string objectName = {});

    // Attributes in the order they are added.
    MemoryObject& add(std::string name, dbclient::Value value);
    MemoryObject& add(std::string name, std::shared_ptr<MetadataObject> object);
    void reserve(std::size_t count) { entries_.reserve(count); }

    // Fills the attributes on first use, so a large database is read only as far as it is walked.
    // The loader runs once; if it fails, the failure passes to the reader and the next read tries again.
    void setLoader(std::function<void(MemoryObject&)> loader) { loader_ = std::move(loader); }

    int TypeCode() const override { return typeCode_; }
    int AttributeCount() const override;
    std::shared_ptr<MetadataAttribute> Attribute(int index) const override;
    std::string schemaName() const override { return schemaName_; }
    std::string objectName() const override { return objectName_; }
    bool loaded() const override { return !loader_; }
    bool attributeInPlace(int index, AttributeInPlace& out) const override;

  private:
    struct Entry final : MetadataAttribute {
        std::string name;
        AttributeValue value;
        Entry(std::string n, dbclient::Value v)
            : name(std::move(n)), value(std::in_place_index<0>, std::move(v)) {}
        Entry(std::string n, std::shared_ptr<MetadataObject> o)
            : name(std::move(n)), value(std::in_place_index<1>, std::move(o)) {}
        std::string Name() const override { return name; }
        bool IsMetadataObject() const override;
        AttributeValue Value() const override { return value; }
    };

    void load() const;

    int typeCode_;
    std::string schemaName_;
    std::string objectName_;
    mutable std::function<void(MemoryObject&)> loader_;
    mutable std::vector<Entry> entries_;
};

}  // namespace dbclient
