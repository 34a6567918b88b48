/*
 * Makes one list out of finished objects that lie in several catalogs. Each entry holds a position
 * among the catalogs and an object id there; names and objects are looked up from it only when an
 * attribute is asked for. The constructor checks the catalog positions once, and the reading
 * methods rely on that.
 */
#include "dbclient/catalog_object_list.h"

#include <cstdint>
#include <string>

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
    using Catalogs = std::vector<std::shared_ptr<const Catalog>>;
    using Entries = std::shared_ptr<const std::vector<CatalogEntry>>;

    ObjectListOver(Catalogs catalogs, Entries entries, std::string schema)
        : catalogs_(std::move(catalogs)), entries_(std::move(entries)), schema_(std::move(schema)) {
        // With two catalogs, positions 0 and 1 pass and 2 is refused; object ids are not checked.
        // A borrowed catalog passes the null test, because its pointer is set although it owns
        // nothing, and shareable() depends on that.
        for (const CatalogEntry& entry : *entries_)
            if (entry.catalog >= catalogs_.size() || !catalogs_[entry.catalog])
                throw failures::component("an object list names a catalog it does not have");
    }

    int TypeCode() const override { return type_code::kObjectList; }
    int AttributeCount() const override { return static_cast<int>(entries_->size()); }
    std::shared_ptr<MetadataAttribute> Attribute(int index) const override {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_->size())
            throw failures::component("attribute index " + std::to_string(index) + " is out of range (0 to " +
                                      std::to_string(static_cast<long long>(entries_->size()) - 1) + ")");
        const CatalogEntry& entry = (*entries_)[static_cast<std::size_t>(index)];
        const auto& catalog = catalogs_[entry.catalog];
        // The name is copied out of the arena, so the attribute does not depend on the list for
        // it.
        return std::make_shared<ListedObject>(std::string(catalog->view(catalog->objectNameOf(entry.object))),
                                              Catalog::object(catalog, entry.object));
    }
    std::string schemaName() const override { return schema_; }
    std::string objectName() const override { return schema_; }
    bool loaded() const override { return true; }
    bool attributeInPlace(int index, AttributeInPlace& out) const override {
        if (index < 0 || static_cast<std::size_t>(index) >= entries_->size()) return false;
        const CatalogEntry& entry = (*entries_)[static_cast<std::size_t>(index)];
        const auto& catalog = catalogs_[entry.catalog];
        // Clears what an earlier entry left in out; the name is then a view into the catalog's
        // arena.
        out = AttributeInPlace{};
        out.name = catalog->view(catalog->objectNameOf(entry.object));
        out.isObject = true;
        out.object = Catalog::object(catalog, entry.object);
        return true;
    }
    // The same list over its catalogs borrowed, so readers side by side share no counter.
    std::shared_ptr<MetadataObject> shareable() const override {
        // The new list shares ownership of the entries but holds none of the catalogs, so the
        // caller must keep those alive while it is used.
        Catalogs borrowed;
        borrowed.reserve(catalogs_.size());
        for (const auto& catalog : catalogs_) borrowed.push_back(catalog->borrowed());
        return std::make_shared<ObjectListOver>(std::move(borrowed), entries_, schema_);
    }

  private:
    // CatalogEntry::catalog is an index into this vector, so its order must stay that of the
    // caller's.
    Catalogs catalogs_;
    Entries entries_;
    std::string schema_;
};

}  // namespace

std::shared_ptr<MetadataObject> objectListOver(std::vector<std::shared_ptr<Catalog>> catalogs,
                                               std::vector<CatalogEntry> entries, const std::string& schema) {
    // Copied to get pointers to const; the list keeps each catalog alive through them after the
    // parameter is gone.
    ObjectListOver::Catalogs held(catalogs.begin(), catalogs.end());
    return std::make_shared<ObjectListOver>(
        std::move(held), std::make_shared<const std::vector<CatalogEntry>>(std::move(entries)), schema);
}

}  // namespace dbclient
