// A schema's metadata in a few flat arrays and one text arena: what a bulk catalog read gives the
// walk. Metadata objects and attributes over it are made only when asked for and hold the catalog
// while they live, so the whole of it goes when the walk lets go of the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbclient/chunked_array.h"
#include "dbclient/metadata.h"
#include "dbclient/text_slots.h"
#include "failure/failure.h"

namespace dbclient {

class Catalog : public std::enable_shared_from_this<Catalog> {
  public:
    using Text = std::uint32_t;      // a stored text, by its place in the arena
    using ObjectId = std::uint32_t;  // a finished object

    Catalog();
    static std::shared_ptr<Catalog> make() { return std::make_shared<Catalog>(); }

    // Stores a text; the same Text may then serve as a name, a value and an identity. A short text
    // is stored once per catalog however often it is given, so equal short values share one Text.
    Text text(std::string_view text);
    // An attribute's name, a constant of catalog_layout.h (or any text that outlives the catalog),
    // found again by its address: the walk's many attributes share a few names.
    Text name(const char* layoutName);
    std::string_view view(Text text) const;

    // Objects are built bottom-up: the objects an attribute refers to are finished before the
    // object holding it is begun.
    void begin(int typeCode, Text schemaName, Text objectName);
    void add(Text name, const Value& value);
    void addText(Text name, Text value);
    void addNull(Text name);
    void addObject(Text name, ObjectId object);
    ObjectId end();
    // The same, naming the attribute by its layout name; for chains of attributes.
    Catalog& put(const char* attributeName, const Value& value) {
        add(name(attributeName), value);
        return *this;
    }
    Catalog& putObject(const char* attributeName, ObjectId object) {
        addObject(name(attributeName), object);
        return *this;
    }
    // An object whose attributes cannot be read: each attempt fails with `failure`.
    ObjectId failing(int typeCode, Text schemaName, Text objectName, const Failure& failure);

    // Room for what a reader knows it will write, so the text arena does not outgrow it by half again.
    void reserve(std::size_t objects, std::size_t attributes, std::size_t textBytes);
    std::size_t attributeTotal() const { return attributes_.size(); }
    Text objectNameOf(ObjectId id) const { return objects_[id].objectName; }
    // A metadata object over a finished object; it keeps this catalog alive.
    std::shared_ptr<MetadataObject> object(ObjectId id) const;
    // The same, kept alive through `holder`: this catalog, or borrowed() of it.
    static std::shared_ptr<MetadataObject> object(const std::shared_ptr<const Catalog>& holder, ObjectId id);
    // This catalog without a hold on it, for readers whose caller keeps it alive: the objects made
    // through it count nowhere, so threads that walk one catalog side by side share no counter.
    std::shared_ptr<const Catalog> borrowed() const { return {std::shared_ptr<const Catalog>(), this}; }

  private:
    friend class CatalogObject;
    friend class CatalogAttribute;

    // Integers that need more than 32 bits, and reals, are kept in wide_.
    enum class Kind : std::uint8_t { Null, Integer, WideInteger, Real, Text, Blob, Boolean, Object };
    struct Attribute {
        Text name;
        std::uint32_t payload;  // the number, the truth, the Text, the ObjectId or the place in wide_
    };
    // Each attribute's kind is kept beside it in kinds_, so an attribute costs 9 bytes, not 12.
    static_assert(sizeof(Attribute) == 8, "an attribute stays at 8 bytes beside its kind");
    struct Object {
        std::uint32_t first;
        std::uint32_t count;
        Text schemaName;
        Text objectName;
        std::int32_t typeCode;
        std::int32_t failure;  // into failures_, -1 for none
    };

    Text store(std::string_view text);
    void push(Text name, Kind kind, std::uint32_t payload);
    void pushWide(Text name, Kind kind, std::uint64_t bits);
    dbclient::Value valueOf(std::uint32_t attribute) const;
    void readValue(std::uint32_t attribute, dbclient::Value& out) const;

    std::vector<char> arena_;
    // The short texts stored so far.
    TextSlots shared_{1024};
    std::unordered_map<const char*, Text> layoutNames_;
    // In blocks, so a reader that cannot tell the sizes ahead pays no copies as they grow.
    ChunkedArray<Attribute, 14> attributes_;
    ChunkedArray<Kind, 14> kinds_;
    std::vector<std::uint64_t> wide_;
    ChunkedArray<Object, 12> objects_;
    std::vector<Failure> failures_;
    std::optional<Object> open_;
    // Tells this catalog's attribute keys from those of any other, also one later made at this address.
    const std::uint64_t serial_;
};

// What a reader of one schema's catalog writes into: a catalog with the schema's name stored in it.
class SchemaCatalog {
  public:
    explicit SchemaCatalog(const std::string& schema)
        : catalog_(Catalog::make()), c_(*catalog_), schemaText_(c_.text(schema)) {}

    Catalog& catalog() const { return c_; }
    Catalog::Text schemaText() const { return schemaText_; }
    // The schema's Object List over finished objects: one attribute per object, named by it.
    std::shared_ptr<MetadataObject> objectList(const std::vector<Catalog::ObjectId>& objects) const;

  protected:
    const std::shared_ptr<Catalog> catalog_;
    Catalog& c_;
    const Catalog::Text schemaText_;
};

}  // namespace dbclient
