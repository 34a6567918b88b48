/*
 * Holds a metadata object's attributes in one vector, filled through add() or by a loader that the
 * first AttributeCount() or Attribute() call runs. Attributes handed out point into that vector
 * and share ownership of the whole object, so it must itself be held by a shared_ptr, and its
 * entries must be complete before one is handed out.
 */
#include "dbclient/memory_metadata.h"

#include "failure/failure.h"

namespace dbclient {

MemoryObject::MemoryObject(int typeCode, std::string schemaName, std::string objectName)
    : typeCode_(typeCode), schemaName_(std::move(schemaName)), objectName_(std::move(objectName)) {}

MemoryObject& MemoryObject::add(std::string name, dbclient::Value value) {
    entries_.emplace_back(std::move(name), std::move(value));
    return *this;
}

MemoryObject& MemoryObject::add(std::string name, std::shared_ptr<MetadataObject> object) {
    entries_.emplace_back(std::move(name), std::move(object));
    return *this;
}

void MemoryObject::load() const {
    if (!loader_) return;
    // The loader is taken out before it runs, so a read of this object from inside it finds
    // loader_ empty and does not start it again.
    auto loader = std::move(loader_);
    loader_ = nullptr;
    try {
        loader(const_cast<MemoryObject&>(*this));
    } catch (...) {
        // Entries added before the failure go too, otherwise the retry would append them a second
        // time.
        entries_.clear();
        loader_ = std::move(loader);
        throw;
    }
}

int MemoryObject::AttributeCount() const {
    load();
    return static_cast<int>(entries_.size());
}

std::shared_ptr<MetadataAttribute> MemoryObject::Attribute(int index) const {
    load();
    // The upper bound is computed signed, so an empty object reports "0 to -1".
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        throw failures::component("attribute index " + std::to_string(index) + " is out of range (0 to " +
                                  std::to_string(static_cast<long long>(entries_.size()) - 1) + ")");
    // Shares ownership with this object: no allocation per attribute read.
    return std::shared_ptr<MetadataAttribute>(shared_from_this(), &entries_[static_cast<std::size_t>(index)]);
}

bool MemoryObject::attributeInPlace(int index, AttributeInPlace& out) const {
    // Filling the attributes is left to the reader that may call into the database.
    if (loader_ || index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    out.name = entry.name;
    // Nothing here would tell its texts apart from another object's once it is gone: no key.
    out.key = {};
    if (const auto* object = std::get_if<std::shared_ptr<MetadataObject>>(&entry.value)) {
        out.isObject = true;
        out.isText = false;
        out.object = *object;
        return true;
    }
    const dbclient::Value& value = std::get<dbclient::Value>(entry.value);
    out.isObject = false;
    // A reader may reuse `out`, so an object left by an earlier call is released here.
    out.object.reset();
    out.isText = std::holds_alternative<std::string>(value);
    if (out.isText)
        out.text = std::get<std::string>(value);
    else
        out.value = value;
    return true;
}

bool MemoryObject::Entry::IsMetadataObject() const {
    return std::holds_alternative<std::shared_ptr<MetadataObject>>(value);
}

}  // namespace dbclient
