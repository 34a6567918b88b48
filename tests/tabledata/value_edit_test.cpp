// The text typed into a cell, turned into the value written back.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <cmath>

#include "grid/cell_text.h"
#include "grid/value_edit.h"

namespace {

using dbclient::Blob;
using dbclient::Null;
using dbclient::Value;
using dbclient::qt::valueFromEdit;

// An empty typeName leaves only the kind of current to go by, as in the integer cell rows. Where
// current is NULL the cell has no kind of its own, so typeName is what picks the number, truth
// value or bytes.
struct Case {
    const char* what;
    std::string text;
    Value current;
    std::string typeName;
    Value expected;
};

class ValueEditTest : public ::testing::TestWithParam<Case> {};

TEST_P(ValueEditTest, KeepsTheCellsKind) {
    const Case& c = GetParam();
    EXPECT_EQ(valueFromEdit(c.text, c.current, c.typeName), c.expected) << c.what;
}

// Text that does not parse as the cell's kind comes back as text instead of being refused: "4x"
// and "2.5" in an integer cell, or "ABC", whose three digits do not make whole bytes, in a BLOB
// cell. Cases are named by index because the test framework takes no spaces in a parameter name;
// what appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(
    Edits, ValueEditTest,
    ::testing::Values(
        Case{"empty edit of NULL stays NULL", "", Value{Null{}}, "TEXT", Value{Null{}}},
        Case{"empty edit of text is the empty text", "", Value{std::string("x")}, "TEXT",
             Value{std::string()}},
        Case{"empty edit of a number is NULL", "", Value{std::int64_t{4}}, "INTEGER", Value{Null{}}},
        Case{"NULL integer column takes a number", "7", Value{Null{}}, "INTEGER", Value{std::int64_t{7}}},
        Case{"NULL PostgreSQL int4 column", "-12", Value{Null{}}, "int4", Value{std::int64_t{-12}}},
        Case{"integer cell, integer text", "42", Value{std::int64_t{1}}, "", Value{std::int64_t{42}}},
        Case{"integer cell, other text left to the database", "4x", Value{std::int64_t{1}}, "",
             Value{std::string("4x")}},
        Case{"integer cell, decimal text", "2.5", Value{std::int64_t{1}}, "", Value{std::string("2.5")}},
        Case{"real cell", "2.5", Value{1.0}, "REAL", Value{2.5}},
        Case{"NULL double column", "1e3", Value{Null{}}, "double precision", Value{1000.0}},
        Case{"exact decimals stay text", "10.10", Value{Null{}}, "NUMERIC(8,2)", Value{std::string("10.10")}},
        Case{"text cell keeps digits as text", "0012", Value{std::string("a")}, "TEXT",
             Value{std::string("0012")}},
        Case{"the word NULL is text", "NULL", Value{std::string("a")}, "TEXT", Value{std::string("NULL")}},
        Case{"truth value", "false", Value{true}, "bool", Value{false}},
        Case{"NULL boolean column", "True", Value{Null{}}, "boolean", Value{true}},
        Case{"bytes in the form shown", "00FF10", Value{Blob{{1}}}, "BLOB", Value{Blob{{0x00, 0xFF, 0x10}}}},
        Case{"bytes with a 0x prefix", "0xab", Value{Null{}}, "BLOB", Value{Blob{{0xAB}}}},
        Case{"odd hex left as text", "ABC", Value{Blob{{1}}}, "BLOB", Value{std::string("ABC")}},
        Case{"date column is text", "2024-02-29", Value{Null{}}, "DATE", Value{std::string("2024-02-29")}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

}  // namespace

namespace {

// The editor's hexadecimal of bytes: 64 bytes a line, longer lines for large values so that the
// editor holds a few thousand lines at most, and every byte there once, in order.
TEST(BytesEditText, LinesGrowWithTheValueAndKeepEveryByte) {
    // Hides the namespace's Case inside this test.
    struct Case {
        std::size_t bytes;
        qsizetype lineLength;  // hexadecimal digits in a full line
        qsizetype lines;
    };
    // The sizes sit on the edges where the layout changes. 65 bytes spill one byte, two digits,
    // onto a second line. 128 KiB at 64 bytes a line gives 2048 lines and one byte more gives
    // 2049, while 256 KiB moves to 128 bytes a line and is back at 2048. From 10 MiB on a full
    // line holds 4096 bytes, so 64 MiB takes 16384 lines.
    for (const Case& c : {Case{1, 2, 1}, Case{64, 128, 1}, Case{65, 128, 2}, Case{128 * 1024, 128, 2048},
                          Case{128 * 1024 + 1, 128, 2049}, Case{256 * 1024, 256, 2048},
                          Case{10 * 1024 * 1024, 8192, 2560}, Case{64 * 1024 * 1024, 8192, 16384}}) {
        dbclient::Blob blob;
        blob.bytes.resize(c.bytes);
        // Multiplying by 7, which shares no factor with 256, runs through all 256 byte values
        // before the pattern repeats, so neighbouring bytes differ.
        for (std::size_t i = 0; i < c.bytes; ++i) blob.bytes[i] = static_cast<unsigned char>(i * 7);
        const QString text = gridtext::editText(blob);
        const QStringList lines = text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines) << c.bytes;
        EXPECT_EQ(lines.front().size(), c.lineLength) << c.bytes;
        QString joined = lines.join(QString());
        // The length is checked first because fromHex skips characters that are not hexadecimal
        // digits, which would hide stray ones from the comparison below.
        ASSERT_EQ(joined.size(), static_cast<qsizetype>(c.bytes * 2)) << c.bytes;
        EXPECT_EQ(
            QByteArray::fromHex(joined.toLatin1()),
            QByteArray(reinterpret_cast<const char*>(blob.bytes.data()), static_cast<qsizetype>(c.bytes)))
            << c.bytes;
    }
}

}  // namespace

namespace {

// A real number is written as people write it: the fewest digits that read back to the same
// value, and an exponent only below a millionth or from a thousand million million on; the text
// read back is the value itself.
TEST(RealText, ShortestTextThatReadsBackWithoutAnExponentInTheUsualRange) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c :
         {Case{100000.0, "100000"}, Case{1000000.0, "1000000"}, Case{0.0, "0"}, Case{-0.0, "-0"},
          Case{0.1, "0.1"}, Case{0.1 + 0.2, "0.30000000000000004"}, Case{-2.5, "-2.5"},
          Case{1e-6, "0.000001"}, Case{1.5e-6, "0.0000015"}, Case{9.5e-7, "9.5e-07"},
          Case{123456789012345.0, "123456789012345"}, Case{999999999999999.9, "999999999999999.9"},
          Case{1e15, "1e+15"}, Case{-1.25e20, "-1.25e+20"}, Case{5e-324, "5e-324"},
          Case{1.7976931348623157e308, "1.7976931348623157e+308"},
          Case{static_cast<double>(0.1f), "0.10000000149011612"}}) {
        const std::string text = dbclient::toText(Value{c.value});
        EXPECT_EQ(text, c.text) << c.text;
        EXPECT_EQ(gridtext::shownText(Value{c.value}).toStdString(), c.text);
        EXPECT_EQ(gridtext::editText(Value{c.value}).toStdString(), c.text);
        const Value back = valueFromEdit(text, Value{c.value}, "REAL");
        ASSERT_TRUE(std::holds_alternative<double>(back)) << c.text;
        EXPECT_EQ(std::get<double>(back), c.value) << c.text;
        EXPECT_EQ(std::signbit(std::get<double>(back)), std::signbit(c.value)) << c.text;
    }
}

}  // namespace

namespace {

TEST(EditText, LargeTextsBecomeTheSameUtf8AsQtMakesOfThemAndBack) {
    // Pieces of a mebi-character: a pair across a piece's end must stay whole.
    const qsizetype piece = 1 << 20;
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Sample {
        const char* what;
        QString text;
        bool back = true;  // a lone half of a pair comes back as "?"
    };
    const std::vector<Sample> samples{
        {"empty", QString()},
        {"letters, accents, signs", QString::fromUtf8("abc \xC3\xA9\xE2\x82\xAC")},
        {"a pair across the first piece's end", QString(piece - 1, QLatin1Char('x')) + pair + "y"},
        {"a pair just after it", QString(piece, QLatin1Char('x')) + pair},
        {"lone halves of pairs", QString(piece - 1, QLatin1Char('x')) + QChar(0xD83D) + "z" + QChar(0xDE00),
         false},
        {"three pieces of accents", QString(3 * piece + 5, QChar(0xE9))},
        // Past 4 MB, ASCII goes in parts at once; one other character anywhere sends it the plain way.
        {"5 MB of ASCII", QString(5 * piece, QLatin1Char('a')) + "\n\t~"},
        {"5 MB of ASCII and an accent at the end", QString(5 * piece, QLatin1Char('a')) + QChar(0xE9)},
        {"5 MB of ASCII and an accent at the start", QChar(0xE9) + QString(5 * piece, QLatin1Char('a'))},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.what);
        const std::string utf8 = gridtext::utf8Text(s.text);
        EXPECT_EQ(utf8, s.text.toStdString());
        // And back, as the cell's editor gets it.
        if (s.back) {
            EXPECT_TRUE(gridtext::editText(Value(utf8)) == s.text);
        }
        // Made at its size at once, not grown by doubling.
        EXPECT_LE(utf8.capacity(), std::max<std::size_t>(utf8.size(), 15));
    }
}

}  // namespace
