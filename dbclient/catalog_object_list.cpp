#include "dbclient/catalog_object_list.h"

#include <cstdint>
#include <string_view>

#include "dbclient/catalog_layout.h"
#include "failure/failure.h"

namespace dbclient {

namespace {

class ListedObject final : public MetadataAttribute {
  public:
    ListedObject(std::string name, std::shared_ptr<MetadataObject> object)
        : name_(std::move(name)), object_(std::move(object)) {}
    std::string Name() const override { return name_; }
    bool IsMetadataObject() const override { return true; }
    AttributeValue Value() const override { return object_; }

  private:
    std::string name_;
    std::shared_ptr<MetadataObject> object_;
};

class ObjectListOver final : public MetadataObject {
  public:
    ObjectListOver(std::vector<CatalogPart> parts, std::string schema)
        : parts_(std::move(parts)), schema_(std::move(schema)) {
        std::size_t total = 0;
        for (const CatalogPart& part : parts_) total += part.objects.size();
        entries_.reserve(total);
        for (std::uint32_t p = 0; p < parts_.size(); ++p)
            for (const Catalog::ObjectId id : parts_[p].objects) entries_.push_back({p, id});
    }

    int TypeCode() const override { return type_code::kObjectList; }
    int AttributeCount() const override { return static_cast<int>(entries_.size()); }
    std::shared_ptr<MetadataAttribute> Attribute(int index) const override {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
            throw failures::component("attribute index " + std::to_string(index) + " is out of range (0 to " +
                                      std::to_string(static_cast<long long>(entries_.size()) - 1) + ")");
        const Entry& entry = entries_[static_cast<std::size_t>(index)];
        const Catalog& catalog = *parts_[entry.part].catalog;
        return std::make_shared<ListedObject>(std::string(catalog.view(catalog.objectNameOf(entry.id))),
                                              catalog.object(entry.id));
    }
    std::string schemaName() const override { return schema_; }
    std::string objectName() const override { return schema_; }
    bool loaded() const override { return true; }
    bool attributeInPlace(int index, AttributeInPlace& out) const override {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
        const Entry& entry = entries_[static_cast<std::size_t>(index)];
        const Catalog& catalog = *parts_[entry.part].catalog;
        out = AttributeInPlace{};
        out.name = catalog.view(catalog.objectNameOf(entry.id));
        out.isObject = true;
        out.object = catalog.object(entry.id);
        return true;
    }

  private:
    struct Entry {
        std::uint32_t part;
        Catalog::ObjectId id;
    };
    std::vector<CatalogPart> parts_;
    std::vector<Entry> entries_;
    std::string schema_;
};

}  // namespace

std::shared_ptr<MetadataObject> objectListOver(std::vector<CatalogPart> parts, const std::string& schema) {
    return std::make_shared<ObjectListOver>(std::move(parts), schema);
}

}  // namespace dbclient
