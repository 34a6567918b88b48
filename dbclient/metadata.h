// Metadata objects and their attributes, as the component describes schema objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "dbclient/attribute_key.h"
#include "dbclient/value.h"

namespace dbclient {

class MetadataObject;

// An attribute's value: a plain value or a nested metadata object.
using AttributeValue = std::variant<Value, std::shared_ptr<MetadataObject>>;

class MetadataAttribute {
  public:
    virtual ~MetadataAttribute() = default;
    virtual std::string Name() const = 0;
    virtual bool IsMetadataObject() const = 0;
    virtual AttributeValue Value() const = 0;
};

// One attribute of an object held in memory, read where it is kept: no attribute object is made,
// and the texts stay valid while the object lives.
struct AttributeInPlace {
    std::string_view name;
    bool isObject = false;
    std::shared_ptr<MetadataObject> object;  // the value, when isObject
    bool isText = false;
    std::string_view text;  // the value, when isText
    dbclient::Value value;  // any other value
    // Set when the holder can name this attribute's text, never for an object; else empty.
    AttributeKey key;
};

class MetadataObject {
  public:
    virtual ~MetadataObject() = default;
    // 1 to 24; see the type names of the schema tree.
    virtual int TypeCode() const = 0;
    // The member "Type" answers the same as TypeCode.
    int Type() const { return TypeCode(); }
    virtual int AttributeCount() const = 0;
    // index from 0 to AttributeCount() - 1; anything else fails.
    virtual std::shared_ptr<MetadataAttribute> Attribute(int index) const = 0;

    // Canonical identity as the database spells it, for quoting in later SQL. Empty where the
    // kind has none (the database itself, a list).
    virtual std::string schemaName() const { return {}; }
    virtual std::string objectName() const { return {}; }
    // True when every attribute is in memory, so reading them needs no call into the database.
    virtual bool loaded() const { return false; }
    // Reads attribute `index` into `out` in place when this object holds it in memory and reading it
    // cannot fail; false when it cannot, and the reader asks Attribute() instead.
    virtual bool attributeInPlace(int /*index*/, AttributeInPlace& /*out*/) const { return false; }
    // This object as its holder made it, when it and every object below it are in memory, never
    // change and may be read on several threads at once (and read in place throughout); null when
    // it cannot promise that. It and what is read through it hold no count on what they read: they
    // are valid while this object lives. A wrapper hands on what it wraps.
    virtual std::shared_ptr<MetadataObject> shareable() const { return nullptr; }
};

// Type codes used by the backends.
namespace type_code {
inline constexpr int kTable = 1, kView = 2, kColumn = 3, kColumnList = 4, kType = 5, kTypeAttribute = 6,
                     kAttributeList = 7, kResult = 11, kProcedure = 12, kFunction = 13, kArgument = 14,
                     kArgumentList = 15, kSequence = 20, kSchema = 21, kObjectList = 22, kSchemaList = 23,
                     kDatabase = 24;
}

}  // namespace dbclient
