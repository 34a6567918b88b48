// The compact catalog hands back every value as it was written, nested objects and failures
// included, and keeps itself alive only through the objects read from it.
#include "dbclient/catalog.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using dbclient::Catalog;
using dbclient::Value;

// The catalog is filled inside an inner scope and read only after the local pointer to it is gone,
// so every check below also depends on the returned object keeping the storage alive.
TEST(Catalog, ValuesComeBackAsWritten) {
    // The integers straddle the 32-bit limits: 2147483647 is followed further down by 2147483648,
    // added in 64 bits so that it cannot overflow. The string with a zero byte needs its explicit
    // length of 3, or it would end after "a".
    const std::vector<Value> values = {dbclient::Null{},
                                       std::int64_t{0},
                                       std::int64_t{-1},
                                       std::int64_t{std::numeric_limits<std::int32_t>::max()},
                                       std::int64_t{std::numeric_limits<std::int32_t>::min()},
                                       std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
                                       std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1,
                                       std::numeric_limits<std::int64_t>::max(),
                                       std::numeric_limits<std::int64_t>::min(),
                                       2.5,
                                       -0.0,
                                       std::string(),
                                       std::string("Straße\n\t\"quoted\""),
                                       std::string("a\0b", 3),
                                       dbclient::Blob{{0, 255, 7}},
                                       true,
                                       false};
    // A weak pointer watches the catalog's lifetime without extending it.
    std::weak_ptr<Catalog> kept;
    std::shared_ptr<dbclient::MetadataObject> object;
    {
        const auto catalog = Catalog::make();
        kept = catalog;
        const Catalog::Text name = catalog->text("t");
        // Attributes go to the object opened by begin until end closes it and gives its id. The
        // column is finished before the table begins because addObject needs that id.
        catalog->begin(dbclient::type_code::kColumn, catalog->text("main"), name);
        for (std::size_t i = 0; i < values.size(); ++i)
            catalog->add(catalog->text("v" + std::to_string(i)), values[i]);
        const Catalog::ObjectId column = catalog->end();
        // Writing a failing object throws nothing here. It gets an id like any other object, and
        // its failure comes out when its attributes are asked for.
        const Catalog::ObjectId broken = catalog->failing(dbclient::type_code::kColumnList, 0, name,
                                                          failures::component("the columns cannot be read"));
        catalog->begin(dbclient::type_code::kTable, catalog->text("main"), name);
        catalog->addObject(catalog->name("Column"), column);
        catalog->addObject(catalog->name("Broken"), broken);
        object = catalog->object(catalog->end());
    }
    // Fatal on purpose: everything after this reads through the object.
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(object->TypeCode(), dbclient::type_code::kTable);
    EXPECT_EQ(object->schemaName(), "main");
    EXPECT_EQ(object->objectName(), "t");
    ASSERT_EQ(object->AttributeCount(), 2);

    // std::get throws if the attribute holds a plain value, so this also checks that the column
    // came back as a nested object.
    const auto column = std::get<std::shared_ptr<dbclient::MetadataObject>>(object->Attribute(0)->Value());
    ASSERT_EQ(column->AttributeCount(), static_cast<int>(values.size()));
    // Position ties name and value together: index 5 must be named "v5" and hold 2147483648.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto attribute = column->Attribute(static_cast<int>(i));
        EXPECT_EQ(attribute->Name(), "v" + std::to_string(i));
        EXPECT_FALSE(attribute->IsMetadataObject());
        EXPECT_EQ(std::get<Value>(attribute->Value()), values[i]) << i;
    }
    // With 17 values the valid indexes are 0 to 16, so 17 is the first one past the end.
    EXPECT_THROW(column->Attribute(static_cast<int>(values.size())), Failure);
    EXPECT_THROW(column->Attribute(-1), Failure);

    const auto broken = object->Attribute(1);
    // The broken object can still be reached and tells its type; only the count below throws.
    EXPECT_TRUE(broken->IsMetadataObject());
    const auto list = std::get<std::shared_ptr<dbclient::MetadataObject>>(broken->Value());
    EXPECT_EQ(list->TypeCode(), dbclient::type_code::kColumnList);
    try {
        list->AttributeCount();
        // Without this line a call that does not throw would leave the try block quietly and the
        // test would pass.
        ADD_FAILURE() << "the broken list gave a count";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message, "the columns cannot be read");
    }

    // The column, its list sibling and the attribute are still in scope here, so dropping the
    // table must not free the catalog.
    object.reset();
    EXPECT_FALSE(kept.expired()) << "the nested objects still hold it";
}

TEST(Catalog, GoesWithTheLastObjectReadFromIt) {
    std::weak_ptr<Catalog> kept;
    std::shared_ptr<dbclient::MetadataAttribute> attribute;
    {
        const auto catalog = Catalog::make();
        kept = catalog;
        catalog->begin(dbclient::type_code::kSchema, 0, 0);
        catalog->add(catalog->name("SchemaName"), std::string("main"));
        // The object is a temporary that ends with this statement, leaving the attribute as the
        // only holder once the scope closes.
        attribute = catalog->object(catalog->end())->Attribute(0);
    }
    EXPECT_FALSE(kept.expired());
    EXPECT_EQ(std::get<Value>(attribute->Value()), Value(std::string("main")));
    attribute.reset();
    EXPECT_TRUE(kept.expired());
}

TEST(Catalog, ObjectsReadThroughTheShareableObjectCountNowhere) {
    std::weak_ptr<Catalog> kept;
    std::shared_ptr<dbclient::MetadataObject> list;
    {
        const auto catalog = Catalog::make();
        kept = catalog;
        catalog->begin(dbclient::type_code::kColumn, 0, 0);
        catalog->add(catalog->name("Name"), std::string("id"));
        const Catalog::ObjectId column = catalog->end();
        catalog->begin(dbclient::type_code::kObjectList, 0, 0);
        catalog->addObject(catalog->name("id"), column);
        list = catalog->object(catalog->end());
    }
    // Taken after the local pointer is gone and before the shareable object is made, so that
    // object must not raise the count either.
    const long before = kept.use_count();
    std::shared_ptr<dbclient::MetadataObject> shared = list->shareable();
    ASSERT_TRUE(shared);
    // However many objects the reader makes, the catalog's count does not move; they read it all
    // the same while the list lives.
    std::vector<std::shared_ptr<dbclient::MetadataObject>> nested;
    // Each round reads the same column by both routes, in place and through Attribute, giving six
    // objects in all.
    for (int i = 0; i < 3; ++i) {
        dbclient::AttributeInPlace read;
        ASSERT_TRUE(shared->attributeInPlace(0, read));
        nested.push_back(read.object);
        nested.push_back(std::get<std::shared_ptr<dbclient::MetadataObject>>(shared->Attribute(0)->Value()));
    }
    EXPECT_EQ(kept.use_count(), before);
    for (const auto& object : nested) {
        dbclient::AttributeInPlace read;
        ASSERT_TRUE(object->attributeInPlace(0, read));
        EXPECT_EQ(read.text, "id");
    }
    // The list alone keeps the catalog.
    nested.clear();
    // The objects that do not count are dropped before the list, since they may be used only while
    // it lives.
    shared.reset();
    EXPECT_FALSE(kept.expired());
    list.reset();
    EXPECT_TRUE(kept.expired());
}

TEST(Catalog, ValuesReadInPlaceCarryAKeyOfTheirCatalog) {
    // Two catalogs written alike: each value's key is the same however often it is read, and
    // another catalog's differs; an object has none.
    const auto write = [] {
        // The local pointer ends on return, so each list is the sole holder of its own catalog.
        const auto catalog = Catalog::make();
        catalog->begin(dbclient::type_code::kColumn, 0, 0);
        catalog->add(catalog->name("Position"), std::int64_t{1});
        catalog->add(catalog->name("Position"), std::int64_t{2});
        const Catalog::ObjectId column = catalog->end();
        catalog->begin(dbclient::type_code::kColumnList, 0, 0);
        catalog->addObject(catalog->name("c"), column);
        return catalog->object(catalog->end());
    };
    const auto list = write();
    const auto other = write();
    const auto keyOf = [](const std::shared_ptr<dbclient::MetadataObject>& object, int index) {
        dbclient::AttributeInPlace read;
        // Starting from a key that is not empty shows that the read itself clears it for an
        // object, instead of leaving a default untouched.
        read.key = {1, 1};
        // A fatal assertion cannot be used here, because it returns without a value and this
        // lambda returns a key.
        EXPECT_TRUE(object->attributeInPlace(index, read));
        return read.key;
    };
    dbclient::AttributeInPlace nested;
    ASSERT_TRUE(list->attributeInPlace(0, nested));
    EXPECT_TRUE(keyOf(list, 0).empty());
    const auto column = nested.object;
    // A second object for the same column, reached by the other route, to show that the key does
    // not depend on the object it is read through.
    const auto again = std::get<std::shared_ptr<dbclient::MetadataObject>>(list->Attribute(0)->Value());
    EXPECT_FALSE(keyOf(column, 0).empty());
    EXPECT_EQ(keyOf(column, 0), keyOf(again, 0));
    // Both attributes are named "Position" and differ in place and value (1 and 2), so the name
    // alone cannot decide the key.
    EXPECT_NE(keyOf(column, 0), keyOf(column, 1));
    // Reusing the variable is fine, as the first column was copied out of it above.
    ASSERT_TRUE(other->attributeInPlace(0, nested));
    EXPECT_NE(keyOf(column, 0), keyOf(nested.object, 0));
}

}  // namespace
