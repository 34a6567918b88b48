// A text the node store finds by an attribute's key is the text that attribute would have been given:
// keys of catalogs that follow one another at one address, and keys alike in all but their kind,
// name or payload, never give one another's texts.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dbclient/catalog.h"
#include "schema/add_metadata_nodes.h"
#include "schema/node_store.h"

namespace {

using dbclient::Catalog;

// Hands out one buffer for every allocation, so each catalog made with it lies where the last lay.
constexpr std::size_t kBufferSize = 1024;
alignas(std::max_align_t) std::byte buffer[kBufferSize];

template <class T>
struct OneBuffer {
    using value_type = T;
    OneBuffer() = default;
    template <class U>
    explicit OneBuffer(const OneBuffer<U>& /*other*/) {}
    T* allocate(std::size_t count) {
        if (count * sizeof(T) > kBufferSize) throw std::bad_alloc();
        return reinterpret_cast<T*>(buffer);
    }
    void deallocate(T* /*at*/, std::size_t /*count*/) {}
    template <class U>
    bool operator==(const OneBuffer<U>& /*other*/) const {
        return true;
    }
};

// The texts of the children of `root`, in order.
std::vector<std::string> childTexts(const schema::NodeStore& store, int root) {
    std::vector<std::string> texts;
    for (const int child : store.childrenOf(root)) texts.push_back(store.text(child));
    return texts;
}

// A column whose attributes name one value of each kind; spelt in words of equal lengths, so two
// columns spelt differently get the same texts' places and the same wide values' places.
struct Spelling {
    std::vector<std::string> names;  // seven
    std::string text;
    std::int64_t integer;
    double real;
    std::int64_t wide;
    dbclient::Blob blob;
};

std::shared_ptr<dbclient::MetadataObject> column(const std::shared_ptr<Catalog>& catalog, const Spelling& s) {
    Catalog& c = *catalog;
    c.begin(dbclient::type_code::kColumn, c.text("main"), c.text("t"));
    c.add(c.text(s.names[0]), s.text);
    c.add(c.text(s.names[1]), s.integer);
    c.add(c.text(s.names[2]), dbclient::Null{});
    c.add(c.text(s.names[3]), true);
    c.add(c.text(s.names[4]), s.real);
    c.add(c.text(s.names[5]), s.wide);
    c.add(c.text(s.names[6]), s.blob);
    return c.object(c.end());
}

TEST(WalkKeys, CatalogsAtTheSameAddressKeepTheirOwnTexts) {
    const Spelling first{{"Name", "Size", "Null", "Flag", "Real", "Wide", "Blob"},
                         "alpha",
                         7,
                         0.5,
                         std::int64_t{1} << 40,
                         {{1, 2}}};
    const Spelling second{{"Nome", "Sise", "Nill", "Flog", "Reel", "Wade", "Blab"},
                          "omega",
                          7,
                          0.25,
                          std::int64_t{1} << 41,
                          {{3, 4}}};
    schema::NodeStore store;
    const auto walk = [&](const std::shared_ptr<dbclient::MetadataObject>& metadata) {
        const int root = store.addRoot("t");
        Module1::AddMetadataNodes(store, metadata, root, 10);
        return childTexts(store, root);
    };
    const std::vector<std::string> firstTexts = {"Name   alpha", "Size   7",   "Null   ",
                                                 "Flag   True",  "Real   0.5", "Wide   1099511627776",
                                                 "Blob   0102"};
    const std::vector<std::string> secondTexts = {"Nome   omega", "Sise   7",    "Nill   ",
                                                  "Flog   True",  "Reel   0.25", "Wade   2199023255552",
                                                  "Blab   0304"};

    const Catalog* firstAt = nullptr;
    {
        const auto catalog = std::allocate_shared<Catalog>(OneBuffer<Catalog>());
        firstAt = catalog.get();
        const auto metadata = column(catalog, first);
        EXPECT_EQ(walk(metadata), firstTexts);
        // The second walk finds every text by its key.
        EXPECT_EQ(walk(metadata), firstTexts);
    }
    const auto catalog = std::allocate_shared<Catalog>(OneBuffer<Catalog>());
    ASSERT_EQ(catalog.get(), firstAt) << "the second catalog must lie where the first lay";
    const auto metadata = column(catalog, second);
    EXPECT_EQ(walk(metadata), secondTexts);
    EXPECT_EQ(walk(metadata), secondTexts);
    EXPECT_EQ(childTexts(store, 1), firstTexts);
}

TEST(WalkKeys, ValuesAlikeButForKindNameOrPayloadKeepTheirTexts) {
    const auto catalog = Catalog::make();
    Catalog& c = *catalog;
    const Catalog::Text v = c.text("v");
    const Catalog::Text w = c.text("w");
    c.begin(dbclient::type_code::kColumn, c.text("main"), c.text("t"));
    std::vector<std::string> expected;
    // Payload 0 in five kinds, and 1 in three.
    c.add(v, dbclient::Null{});
    c.add(v, std::int64_t{0});
    c.add(v, false);
    c.add(v, 1.5);    // the first wide value
    c.addText(v, 0);  // the empty text
    c.add(v, std::int64_t{1});
    c.add(v, true);
    c.add(v, std::int64_t{1} << 40);  // the second wide value
    c.add(w, std::int64_t{0});
    c.add(v, std::int64_t{-1});
    expected.insert(expected.end(), {"v   ", "v   0", "v   False", "v   1.5", "v   ", "v   1", "v   True",
                                     "v   1099511627776", "w   0", "v   -1"});
    // A blob, a text and a number over the same stored bytes.
    const Catalog::Text hi = c.text("hi");
    c.add(v, dbclient::Blob{{'h', 'i'}});
    c.addText(v, hi);
    c.add(v, std::int64_t{hi});
    expected.insert(expected.end(), {"v   6869", "v   hi", "v   " + std::to_string(hi)});
    // More numbers than the store keeps keys for, so many share a place there.
    for (int number = 2; number < 20'000; ++number) {
        c.add(v, std::int64_t{number});
        expected.push_back("v   " + std::to_string(number));
    }
    const auto metadata = c.object(c.end());

    schema::NodeStore store;
    for (int round = 0; round < 3; ++round) {
        const int root = store.addRoot("t");
        Module1::AddMetadataNodes(store, metadata, root, 10);
        EXPECT_EQ(childTexts(store, root), expected) << round;
    }
}

}  // namespace
