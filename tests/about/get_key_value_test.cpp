// GetKeyValue over registry files written by the tests.
#include <gtest/gtest.h>

#include <string>

#include "about/get_key_value.h"
#include "failure/failure.h"
#include "tests/about/registry_fixture.h"

namespace {

constexpr auto kRoot = platform::registry::kHkeyLocalMachine;
// The fixture turns these backslashes into group separators when it writes the registry file.
constexpr char kKey[] = "SOFTWARE\\Kestrivane Tests\\Values";

// "hex(T):41,41,..." of count bytes 'A' (0x41), then the extra bytes given.
std::string rawEntry(int type, std::size_t count, const std::string& extra = {}) {
    // rawEntry(1, 3) gives "hex(1):41,41,41", three bytes with no NUL at the end. The extra text
    // brings its own leading comma: rawEntry(1, 2, ",00,00") gives "hex(1):41,41,00,00".
    std::string entry = "hex(" + std::to_string(type) + "):";
    for (std::size_t i = 0; i < count; ++i) entry += i == 0 ? "41" : ",41";
    return entry + extra;
}

struct Case {
    const char* title;
    std::string entry;  // empty: the value is not there at all
    bool found;
    std::string expected;  // KeyVal afterwards; it starts as "before"
};

class GetKeyValueCases : public ::testing::TestWithParam<Case> {};

TEST_P(GetKeyValueCases, ReadsTheValueAndClosesTheKey) {
    const Case& c = GetParam();
    testsupport::RegistryFixture fixture;
    // A second value makes the key exist even when "Wanted" is left out, so that case tests a
    // missing value and not a missing key.
    fixture.set(kKey, "Other", "text:keeps the key there");
    if (!c.entry.empty()) fixture.set(kKey, "Wanted", c.entry);

    // The starting text tells a value left alone ("before") from one that was emptied ("").
    std::string value = "before";
    EXPECT_EQ(about::GetKeyValue(kRoot, kKey, "Wanted", value), c.found);
    EXPECT_EQ(value, c.expected);
    // This holds for failed reads too: the key is opened once and no handle stays open.
    EXPECT_EQ(fixture.registry().openHandleCount(), 0);
    EXPECT_EQ(fixture.registry().keysOpened().size(), 1u);
}

// The limit is 1024 bytes including the NUL. 1023 characters and their NUL fill it exactly, while
// 1024 characters need 1025 bytes and fail.
const std::string k1023(1023, 'A');
const std::string k1024(1024, 'A');

// A type that is not read still returns true and leaves the value alone; a failed read returns
// false and empties it. One trailing NUL at most is cut: 41 41 00 00 becomes "AA" plus one NUL,
// which is why that expected string needs an explicit length of 3. A number is read as unsigned 32
// bits, so -1 becomes 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Values, GetKeyValueCases,
    ::testing::Values(Case{"Text", "text:/usr/bin/sysinfo --all", true, "/usr/bin/sysinfo --all"},
                      Case{"EmptyTextIsItsNulOnly", "text:", true, ""},
                      Case{"TextFillingTheBufferWithItsNul", "text:" + k1023, true, k1023},
                      Case{"TextOneByteTooLong", "text:" + k1024, false, ""},
                      Case{"UnterminatedTextFillingTheBuffer", rawEntry(1, 1024), true, k1024},
                      Case{"UnterminatedTextOneByteTooLong", rawEntry(1, 1025), false, ""},
                      Case{"OnlyTheLastNulIsCut", rawEntry(1, 2, ",00,00"), true, std::string("AA\0", 3)},
                      Case{"UnterminatedText", rawEntry(1, 3), true, "AAA"},
                      Case{"Number", "dword:0x2A", true, "42"},
                      Case{"NumberIsUnsigned", "dword:-1", true, "4294967295"},
                      Case{"ExpandableTextLeavesTheValueAlone", "expand:$HOME/bin/sysinfo", true, "before"},
                      Case{"BinaryLeavesTheValueAlone", "hex(3):de,ad,be,ef", true, "before"},
                      Case{"MissingValue", "", false, ""},
                      Case{"MalformedNumber", "dword:forty-two", false, ""}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(GetKeyValue, MissingKeyOrRootGivesFalseAndEmptyValue) {
    testsupport::RegistryFixture fixture;
    fixture.set(kKey, "Wanted", "text:there");
    // The first two lack the key at different depths; the third pairs the key that was written
    // with another root.
    const struct {
        platform::registry::Root root;
        std::string key;
    } misses[] = {
        {kRoot, "SOFTWARE\\Kestrivane Tests\\Elsewhere"}, {kRoot, "SOFTWARE\\Nothing"}, {0x80000001u, kKey}};
    for (const auto& miss : misses) {
        std::string value = "before";
        EXPECT_FALSE(about::GetKeyValue(miss.root, miss.key, "Wanted", value)) << miss.key;
        EXPECT_EQ(value, "") << miss.key;
    }
    EXPECT_EQ(fixture.registry().openHandleCount(), 0);

    std::string value;
    // The same entry is found in different letter case, for key and name alike. It also shows that
    // the entry was readable all along, so the misses above are real.
    EXPECT_TRUE(about::GetKeyValue(kRoot, "software\\KESTRIVANE tests\\values", "wanted", value));
    EXPECT_EQ(value, "there");
}

TEST(GetKeyValue, ValueWithNoDataIsAFailureAndStillClosesTheKey) {
    testsupport::RegistryFixture fixture;
    // No bytes at all, unlike "text:", which still stores a NUL and reads as an empty text.
    fixture.set(kKey, "Wanted", "hex(1):");
    std::string value = "before";
    // Catching by hand lets the number and the message be checked. ADD_FAILURE is reached only if
    // nothing was thrown.
    try {
        about::GetKeyValue(kRoot, kKey, "Wanted", value);
        ADD_FAILURE() << "no failure for a value of no data";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, about::kInvalidProcedureCall);
        EXPECT_NE(failure.message.find("Wanted"), std::string::npos) << failure.message;
    }
    EXPECT_EQ(fixture.registry().openHandleCount(), 0);
}

}  // namespace
