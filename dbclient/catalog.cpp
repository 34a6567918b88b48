/*
 * Packs metadata objects into flat arrays and one text arena, then serves them through small
 * handles that decode a value only when asked. Writing runs begin, any number of adds, then end:
 * the adds append to one open record, and end files it and returns its position as the id. An
 * object's attributes therefore lie side by side, and the objects it refers to must be finished
 * first. Handles hold a shared_ptr to the catalog plus a position, and pass that same pointer on
 * to the objects they lead to.
 */
#include "dbclient/catalog.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>

namespace dbclient {

class CatalogObject final : public MetadataObject {
  public:
    CatalogObject(std::shared_ptr<const Catalog> catalog, Catalog::ObjectId id)
        : catalog_(std::move(catalog)), object_(&catalog_->objects_[id]), id_(id) {}

    int TypeCode() const override { return object().typeCode; }
    int AttributeCount() const override {
        failIfBroken();
        return static_cast<int>(object().count);
    }
    std::shared_ptr<MetadataAttribute> Attribute(int index) const override;
    std::string schemaName() const override { return std::string(catalog_->view(object().schemaName)); }
    std::string objectName() const override { return std::string(catalog_->view(object().objectName)); }
    // A catalog is read whole before its objects are handed out, and never changes.
    bool loaded() const override { return true; }
    bool attributeInPlace(int index, AttributeInPlace& out) const override;
    // Attribute() and attributeInPlace() hand catalog_ on, so objects reached from the result are
    // borrowed too; the caller must keep the catalog alive for as long as they are used.
    std::shared_ptr<MetadataObject> shareable() const override {
        return Catalog::object(catalog_->borrowed(), id_);
    }

  private:
    void failIfBroken() const {
        if (object().failure >= 0) throw catalog_->failures_[static_cast<std::size_t>(object().failure)];
    }

    const Catalog::Object& object() const { return *object_; }

    std::shared_ptr<const Catalog> catalog_;
    // Objects are kept in blocks that never move, so the walk reads its attributes without a lookup.
    const Catalog::Object* object_;
    Catalog::ObjectId id_;
};

class CatalogAttribute final : public MetadataAttribute {
  public:
    CatalogAttribute(std::shared_ptr<const Catalog> catalog, std::uint32_t index)
        : catalog_(std::move(catalog)), index_(index) {}

    std::string Name() const override {
        return std::string(catalog_->view(catalog_->attributes_[index_].name));
    }
    bool IsMetadataObject() const override { return catalog_->kinds_[index_] == Catalog::Kind::Object; }
    AttributeValue Value() const override {
        if (catalog_->kinds_[index_] == Catalog::Kind::Object)
            return Catalog::object(catalog_,
                                   static_cast<Catalog::ObjectId>(catalog_->attributes_[index_].payload));
        return AttributeValue(std::in_place_index<0>, catalog_->valueOf(index_));
    }

  private:
    std::shared_ptr<const Catalog> catalog_;
    std::uint32_t index_;
};

std::shared_ptr<MetadataAttribute> CatalogObject::Attribute(int index) const {
    failIfBroken();
    // The count is widened before 1 is taken off, so an object without attributes reports 0 to -1
    // rather than a wrapped 4294967295.
    if (index < 0 || static_cast<std::uint32_t>(index) >= object().count)
        throw failures::component("attribute index " + std::to_string(index) + " is out of range (0 to " +
                                  std::to_string(static_cast<long long>(object().count) - 1) + ")");
    return std::make_shared<CatalogAttribute>(catalog_, object().first + static_cast<std::uint32_t>(index));
}

// Returns false where Attribute() would throw, and leaves out untouched then. The views it gives
// point into arena_, so they last only while the catalog lives and no further text is stored.
bool CatalogObject::attributeInPlace(int index, AttributeInPlace& out) const {
    const Catalog::Object& stored = object();
    if (stored.failure >= 0 || index < 0 || static_cast<std::uint32_t>(index) >= stored.count) return false;
    const std::uint32_t at = stored.first + static_cast<std::uint32_t>(index);
    const Catalog::Attribute& attribute = catalog_->attributes_[at];
    const Catalog::Kind kind = catalog_->kinds_[at];
    out.name = catalog_->view(attribute.name);
    out.isObject = kind == Catalog::Kind::Object;
    out.isText = kind == Catalog::Kind::Text;
    if (out.isObject) {
        out.key = {};
        out.object = Catalog::object(catalog_, static_cast<Catalog::ObjectId>(attribute.payload));
        return true;
    }
    // The kind is part of the key because payloads of different kinds can be equal: in catalog 3,
    // the integer 1 and true both have payload 1, but Integer gives 3 << 8 | 1 = 769 and Boolean
    // 774. Equal numbers in wide_ get different keys, since each takes its own place there.
    out.object.reset();
    // A Text, a place in wide_ and a small value each stand for one text for the catalog's lifetime.
    out.key = AttributeKey{catalog_->serial_ << 8 | static_cast<std::uint8_t>(kind),
                           static_cast<std::uint64_t>(attribute.name) << 32 | attribute.payload};
    if (out.isText)
        out.text = catalog_->view(static_cast<Catalog::Text>(attribute.payload));
    else
        catalog_->readValue(at, out.value);
    return true;
}

namespace {

// Catalogs are numbered from 1, so no key of theirs is empty.
std::atomic<std::uint64_t> lastSerial{0};

}  // namespace

// fetch_add gives the value before the addition, so the first catalog gets 1. Relaxed order is
// enough: the numbers need only differ, and no other data is published through them.
Catalog::Catalog() : serial_(lastSerial.fetch_add(1, std::memory_order_relaxed) + 1) {
    // Text 0 is the empty text.
    text({});
}

// The arrays grow in blocks, without copies, and need no room made for them.
void Catalog::reserve(std::size_t /*objects*/, std::size_t /*attributes*/, std::size_t textBytes) {
    arena_.reserve(arena_.size() + textBytes);
}

Catalog::Text Catalog::text(std::string_view text) {
    // Column names, types and defaults recur from table to table; the tree then knows their texts
    // by their keys, too. Longer texts (definitions) rarely recur.
    constexpr std::size_t kSharedLength = 32;
    if (text.size() > kSharedLength) return store(text);
    return shared_.findOrAdd(
        static_cast<std::uint32_t>(std::hash<std::string_view>{}(text)),
        [&](Text stored) { return view(stored) == text; }, [&] { return store(text); });
}

// Each text is a 4-byte length followed by its bytes, without padding or terminator: "abc" stored
// at 4 has its length at 4 to 7, its bytes at 8 to 10, and the next text begins at 11. The resize
// may move the arena, so text must not be a view into it.
Catalog::Text Catalog::store(std::string_view text) {
    const std::size_t at = arena_.size();
    // Checked before anything is written, so an overflow leaves the arena as it was.
    if (at + sizeof(std::uint32_t) + text.size() > std::numeric_limits<Text>::max())
        throw failures::overflow();
    const auto length = static_cast<std::uint32_t>(text.size());
    arena_.resize(at + sizeof length + text.size());
    std::memcpy(arena_.data() + at, &length, sizeof length);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes;
    // the constructor's text({}) is such a case.
    if (!text.empty()) std::memcpy(arena_.data() + at + sizeof length, text.data(), text.size());
    return static_cast<Text>(at);
}

// The map compares addresses, not characters, so a buffer refilled with another name would still
// get the earlier Text.
Catalog::Text Catalog::name(const char* layoutName) {
    const auto found = layoutNames_.find(layoutName);
    if (found != layoutNames_.end()) return found->second;
    const Text stored = text(layoutName);
    layoutNames_.emplace(layoutName, stored);
    return stored;
}

std::string_view Catalog::view(Text text) const {
    std::uint32_t length = 0;
    std::memcpy(&length, arena_.data() + text, sizeof length);
    return {arena_.data() + text + sizeof length, length};
}

void Catalog::begin(int typeCode, Text schemaName, Text objectName) {
    if (open_) throw failures::component("a catalog object was begun inside another");
    if (attributes_.size() >= std::numeric_limits<std::uint32_t>::max()) throw failures::overflow();
    open_ = Object{static_cast<std::uint32_t>(attributes_.size()), 0, schemaName, objectName, typeCode, -1};
}

void Catalog::push(Text name, Kind kind, std::uint32_t payload) {
    if (!open_) throw failures::component("a catalog attribute was added outside an object");
    attributes_.push_back({name, payload});
    kinds_.push_back(kind);
    ++open_->count;
}

void Catalog::pushWide(Text name, Kind kind, std::uint64_t bits) {
    if (wide_.size() >= std::numeric_limits<std::uint32_t>::max()) throw failures::overflow();
    wide_.push_back(bits);
    push(name, kind, static_cast<std::uint32_t>(wide_.size() - 1));
}

// An integer that fits 32 bits is kept in the payload, sign and all: -1 becomes 4294967295 and
// readValue turns it back. 3000000000 is above 2147483647 and goes to wide_. The cases follow the
// order of Value's alternatives, so a change there must be made here too.
void Catalog::add(Text name, const Value& value) {
    switch (value.index()) {
        case 0:
            return push(name, Kind::Null, 0);
        case 1: {
            const std::int64_t number = std::get<std::int64_t>(value);
            if (number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max())
                return push(name, Kind::Integer,
                            static_cast<std::uint32_t>(static_cast<std::int32_t>(number)));
            return pushWide(name, Kind::WideInteger, static_cast<std::uint64_t>(number));
        }
        case 2:
            return pushWide(name, Kind::Real, std::bit_cast<std::uint64_t>(std::get<double>(value)));
        case 3:
            return push(name, Kind::Text, text(std::get<std::string>(value)));
        case 4: {
            const auto& bytes = std::get<Blob>(value).bytes;
            return push(name, Kind::Blob,
                        text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        }
        default:
            return push(name, Kind::Boolean, std::get<bool>(value) ? 1 : 0);
    }
}

void Catalog::addText(Text name, Text value) {
    push(name, Kind::Text, value);
}

void Catalog::addNull(Text name) {
    push(name, Kind::Null, 0);
}

// The id is stored unchecked; it must be one that end() or failing() of this same catalog
// returned.
void Catalog::addObject(Text name, ObjectId object) {
    push(name, Kind::Object, object);
}

Catalog::ObjectId Catalog::end() {
    if (!open_) throw failures::component("a catalog object was ended before it was begun");
    objects_.push_back(*open_);
    open_.reset();
    return static_cast<ObjectId>(objects_.size() - 1);
}

Catalog::ObjectId Catalog::failing(int typeCode, Text schemaName, Text objectName, const Failure& failure) {
    begin(typeCode, schemaName, objectName);
    // Taken before the push, the size is the index the failure is about to get. The object stays
    // without attributes, but its names and type code can still be read.
    open_->failure = static_cast<std::int32_t>(failures_.size());
    failures_.push_back(failure);
    return end();
}

std::shared_ptr<MetadataObject> Catalog::object(ObjectId id) const {
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr owns the catalog, as it does
    // after make().
    return object(shared_from_this(), id);
}

std::shared_ptr<MetadataObject> Catalog::object(const std::shared_ptr<const Catalog>& holder, ObjectId id) {
    return std::make_shared<CatalogObject>(holder, id);
}

Value Catalog::valueOf(std::uint32_t at) const {
    Value value;
    readValue(at, value);
    return value;
}

// Assigned by kind: a value that holds a number already takes the next one without being remade.
void Catalog::readValue(std::uint32_t at, Value& out) const {
    const Attribute& attribute = attributes_[at];
    switch (kinds_[at]) {
        case Kind::Integer:
            // Going through int32_t first restores the sign: payload 4294967295 becomes -1, where
            // widening it directly would give 4294967295.
            out = static_cast<std::int64_t>(static_cast<std::int32_t>(attribute.payload));
            return;
        case Kind::WideInteger:
            out = static_cast<std::int64_t>(wide_[attribute.payload]);
            return;
        case Kind::Real:
            out = std::bit_cast<double>(wide_[attribute.payload]);
            return;
        case Kind::Text:
            out = std::string(view(static_cast<Text>(attribute.payload)));
            return;
        case Kind::Blob: {
            const std::string_view bytes = view(static_cast<Text>(attribute.payload));
            out = Blob{std::vector<unsigned char>(bytes.begin(), bytes.end())};
            return;
        }
        case Kind::Boolean:
            out = attribute.payload != 0;
            return;
        default:
            out = Null{};
            return;
    }
}

// Const, yet it writes: each call adds another list object to the catalog through c_, so it must
// not run while another thread uses that catalog or while an object is open.
std::shared_ptr<MetadataObject> SchemaCatalog::objectList(
    const std::vector<Catalog::ObjectId>& objects) const {
    c_.begin(type_code::kObjectList, schemaText_, schemaText_);
    for (const Catalog::ObjectId id : objects) c_.addObject(c_.objectNameOf(id), id);
    return c_.object(c_.end());
}

}  // namespace dbclient
