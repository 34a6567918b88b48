// What a cell's value is (its size, the kind its first bytes tell) and a value as a file: written
// whole or not at all, read back byte for byte, taken by a cell as its column takes typing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "grid/value_file.h"
#include "grid/value_kind.h"

namespace {

using dbclient::Blob;
using dbclient::Null;
using dbclient::Value;

// The view carries its own length, so zero bytes in the middle or at the end are kept.
Blob bytes(std::string_view raw) {
    return Blob{std::vector<unsigned char>(raw.begin(), raw.end())};
}

// Puts the whole answer into one string, so that a table row can state it: a PNG gives "PNG
// image/png/image", a PDF "PDF document/pdf" without the image mark, and unknown bytes give
// "none".
std::string kindOf(std::string_view raw) {
    const auto kind = grid::bytesKind(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return kind ? std::string(kind->name) + "/" + std::string(kind->suffix) + (kind->image ? "/image" : "")
                : "none";
}

using namespace std::string_view_literals;

TEST(ValueKind, FirstBytesTellTheKind) {
    struct Case {
        std::string_view bytes;
        const char* kind;
    };
    // The sv suffix keeps the zero bytes, at which a plain C string would end. Some literals are
    // split because a hexadecimal escape takes every hex digit that follows: "\x7f" joined to
    // "ELF" would swallow the E. WebP and WAV both begin with RIFF and differ only from the ninth
    // byte on, so the first four are not enough to decide.
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "PNG image/png/image"},
        {"\xff\xd8\xff\xe0\0\x10JFIF"sv, "JPEG image/jpg/image"},
        {"GIF87a\x01\0"sv, "GIF image/gif/image"},
        {"GIF89a\x01\0"sv, "GIF image/gif/image"},
        {"RIFF\x24\0\0\0WEBPVP8 "sv, "WebP image/webp/image"},
        {"RIFF\x24\0\0\0WAVEfmt "sv, "WAV audio/wav"},
        {"II*\0\x08\0\0\0"sv, "TIFF image/tif/image"},
        {"MM\0*\0\0\0\x08"sv, "TIFF image/tif/image"},
        {"BM\x36\0\0\0\0\0\0\0\x36\0\0\0"sv, "BMP image/bmp/image"},
        {"%PDF-1.7\n"sv, "PDF document/pdf"},
        {"PK\x03\x04\x14\0"sv, "ZIP archive/zip"},
        {"PK\x05\x06\0\0"sv, "ZIP archive/zip"},
        {"\x1f\x8b\x08\0"sv, "gzip data/gz"},
        {"BZh91AY"sv, "bzip2 data/bz2"},
        {"\xfd"
         "7zXZ\0\0"sv,
         "xz data/xz"},
        {"7z\xbc\xaf\x27\x1c\0\x04"sv, "7-Zip archive/7z"},
        {"SQLite format 3\0\x10\0"sv, "SQLite database/db"},
        {"\0\0\0\x18"
         "ftypmp42"sv,
         "MP4 media/mp4"},
        {"OggS\0\x02"sv, "Ogg media/ogg"},
        {"ID3\x04\0"sv, "MP3 audio/mp3"},
        {"\x7f"
         "ELF\x02\x01"sv,
         "ELF program/elf"},
        // Too short, or nearly a kind: nothing is claimed.
        {""sv, "none"},
        {"\x89PNG"sv, "none"},
        {"\xff\xd8"sv, "none"},
        {"GIF88a"sv, "none"},
        {"PK\x01\x02"sv, "none"},
        {"XXXX\x24\0\0\0WEBP"sv, "none"},
        {"BM but a sentence"sv, "none"},
        {"BM\x36\0"sv, "none"},
        {"%PDF"sv, "none"},
        {"hello world"sv, "none"},
        {"\0\0\0\0\0\0\0\0"sv, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindOf(c.bytes), c.kind) << testing::PrintToString(std::string(c.bytes));
}

TEST(ValueKind, SummaryNamesKindSizeAndBytesKind) {
    struct Case {
        Value value;
        const char* summary;
    };
    // Sizes are those of the value written as text: -1234 has five characters, 2.5 has three and
    // true has four. Kilobytes start at exactly 1024, and 1536 / 1024 gives 1.5. The exact count
    // is added in brackets once the size is rounded to a larger unit.
    const std::vector<Case> cases{
        {Null{}, "NULL"},
        {std::string(), "Text, 0 bytes"},
        {std::string("x"), "Text, 1 byte"},
        // Bytes of UTF-8, as the file would hold them: five letters, seven bytes.
        {std::string("Gr\xc3\xbc\xc3\x9f"
                     "e"),
         "Text, 7 bytes"},
        {std::int64_t{-1234}, "Integer, 5 bytes"},
        {2.5, "Real number, 3 bytes"},
        {true, "Truth value, 4 bytes"},
        {bytes("\0\0\0"sv), "BLOB, 3 bytes"},
        {Blob{std::vector<unsigned char>(1023, 0)}, "BLOB, 1023 bytes"},
        {Blob{std::vector<unsigned char>(1024, 0)}, "BLOB, 1 KB (1,024 bytes)"},
        {Blob{std::vector<unsigned char>(1536, 0)}, "BLOB, 1.5 KB (1,536 bytes)"},
        {bytes("%PDF-1.4 and the rest"sv), "BLOB, 21 bytes, PDF document"},
    };
    for (const Case& c : cases) EXPECT_EQ(grid::valueSummary(c.value), c.summary);

    // One byte over 10 MB is lost in the rounded figure but still visible in the exact one.
    EXPECT_EQ(grid::sizeText(10 * 1024 * 1024 + 1), "10 MB (10,485,761 bytes)");
    EXPECT_EQ(grid::sizeText(100ull * 1024 * 1024), "100 MB (104,857,600 bytes)");
    // The ull suffix matters here: 3 * 1024 * 1024 * 1024 is 3,221,225,472, too much for a 32-bit
    // int, and the product is formed before the division by 2.
    EXPECT_EQ(grid::sizeText(3ull * 1024 * 1024 * 1024 / 2), "1.5 GB (1,610,612,736 bytes)");
}

TEST(ValueKind, SuggestedFileNamesFollowTheKind) {
    EXPECT_EQ(grid::suggestedFileName("photo", bytes("\x89PNG\r\n\x1a\nrest"sv)), "photo.png");
    // Bytes of no known kind get the ending .bin, while text gets .txt.
    EXPECT_EQ(grid::suggestedFileName("raw", bytes("\0\1\2"sv)), "raw.bin");
    EXPECT_EQ(grid::suggestedFileName("note", std::string("hi")), "note.txt");
    // A column name is no path.
    EXPECT_EQ(grid::suggestedFileName("a/b\\c", std::string("hi")), "a_b_c.txt");
    // Two dots would name the parent folder, so a fixed name takes their place.
    EXPECT_EQ(grid::suggestedFileName("..", std::string("hi")), "value.txt");
}

TEST(ValueFile, Utf8IsToldFromOtherBytes) {
    struct Case {
        std::string_view bytes;
        bool utf8;
    };
    // A zero byte is valid UTF-8, so it does not turn a text into bytes. Sequences with the right
    // bit pattern can still be wrong: C0 AF spells the slash in two bytes where one is enough, and
    // ED A0 80 spells half of a surrogate pair.
    const Case cases[] = {
        {""sv, true},
        {"plain"sv, true},
        {"\0inside\0"sv, true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"sv, true},  // é € 😀
        {"\xc3"sv, false},                                 // cut short
        {"\xe2\x82"sv, false},
        {"\xc0\xaf"sv, false},          // overlong
        {"\xe0\x80\xaf"sv, false},      // overlong
        {"\xed\xa0\x80"sv, false},      // a surrogate
        {"\xf4\x90\x80\x80"sv, false},  // past U+10FFFF
        {"\x80"sv, false},
        {"\xff\xd8\xff\xe0"sv, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::isUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  c.utf8)
            << testing::PrintToString(std::string(c.bytes));
}

// Every test works in a temporary folder of its own, which is removed with the fixture. That lets
// a test list the whole folder and find anything a write has left behind.
class ValueFileOnDisk : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    // A file that cannot be opened gives a marker text, so that it is not mistaken for an empty
    // file.
    static std::string contents(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll().toStdString();
    }
    // The file is closed when this function returns, so its bytes are written out before the code
    // under test opens it.
    static void put(const std::string& path, std::string_view raw) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(raw.data(), static_cast<qint64>(raw.size())), static_cast<qint64>(raw.size()));
    }
    // Hidden files are listed too, or a temporary file with a leading dot would go unnoticed.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    // The stop flag passed to reads and writes that should run to their end; it stays false.
    std::atomic<bool> go{false};
};

TEST_F(ValueFileOnDisk, ValuesAreWrittenByteForByte) {
    struct Case {
        Value value;
        std::string_view file;
    };
    // The last case keeps a view into this string, so it has to outlive the loop and stay
    // unchanged. The 17 extra bytes make the last piece a short one.
    std::string large(3 * 1024 * 1024 + 17, '\0');  // more than one piece
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, zero and line ends
    // included, so any conversion of text on the way would show.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    const std::vector<Case> cases{
        {bytes("\0\x01\xff\0z"sv), "\0\x01\xff\0z"sv},
        {std::string("Gr\xc3\xbc\xc3\x9f"
                     "e \xe2\x82\xac"),
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac"sv},
        {std::string(), ""sv},
        {std::int64_t{42}, "42"sv},
        {0.1, "0.1"sv},
        {bytes(large), large},
    };
    for (const Case& c : cases) {
        // All cases write to the same path, so each write must replace the file whole. The empty
        // text follows a longer one and must leave nothing of it.
        const std::string target = path("value.out");
        grid::writeValueFile(c.value, target, go);
        EXPECT_EQ(contents(target), std::string(c.file));
    }
}

TEST_F(ValueFileOnDisk, AStopOrAFailureLeavesTheTargetAsItWas) {
    const std::string target = path("kept.bin");
    put(target, "before");
    // The flag is set before the write begins. A stop is no failure: the call returns without
    // throwing, and the old contents stay.
    std::atomic<bool> stopped{true};
    grid::writeValueFile(bytes(std::string(5 * 1024 * 1024, 'x')), target, stopped);
    EXPECT_EQ(contents(target), "before");
    EXPECT_EQ(entries(), QStringList({"kept.bin"}));  // nothing half written beside it

    // NULL has no bytes to write, which is not the same as the empty text, so it is refused before
    // the target is touched.
    EXPECT_THROW(grid::writeValueFile(Null{}, target, go), Failure);
    EXPECT_EQ(contents(target), "before");
    try {
        grid::writeValueFile(std::string("x"), path("no such folder/x.txt"), go);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const Failure& failure) {
        // The message must name the path, so that the user can tell which file could not be
        // written.
        EXPECT_NE(failure.message.find("no such folder/x.txt"), std::string::npos) << failure.message;
    }
    EXPECT_EQ(entries(), QStringList({"kept.bin"}));
}

TEST_F(ValueFileOnDisk, AFileBecomesTheValueItsColumnTakes) {
    struct Case {
        const char* what;
        std::string_view file;
        Value current;
        const char* type;
        Value expected;
    };
    // The cell's current value decides first, and the column's type decides when that value is
    // NULL. A BLOB cell takes even "abc" as bytes. A text cell takes valid UTF-8 as text and
    // anything else as bytes, so nothing is lost. A number cell reads "42" as 42 but passes "many"
    // on as text. An empty file becomes the empty text in a text column, even over NULL, where
    // typing nothing would leave NULL.
    const std::vector<Case> cases{
        {"bytes into a BLOB cell", "\0a\0"sv, bytes("old"sv), "BLOB", bytes("\0a\0"sv)},
        {"text into a BLOB cell stays bytes", "abc"sv, bytes("old"sv), "", bytes("abc"sv)},
        {"bytes into a NULL of a bytea column", "\x89PNG"sv, Null{}, "bytea", bytes("\x89PNG"sv)},
        {"bytes into a NULL of a varbinary column", "ab"sv, Null{}, "varbinary", bytes("ab"sv)},
        {"non-ASCII text into a text cell",
         "Gr\xc3\xbc\xc3\x9f"
         "e\n"sv,
         std::string("x"), "text",
         std::string("Gr\xc3\xbc\xc3\x9f"
                     "e\n")},
        {"an empty file into a text cell", ""sv, std::string("x"), "text", std::string()},
        {"an empty file into a NULL text cell", ""sv, Null{}, "text", std::string()},
        {"text with NULs into a text cell", "a\0b"sv, std::string("x"), "text", std::string("a\0b", 3)},
        {"bytes that are no UTF-8 into a text cell", "\xff\xd8\xff"sv, std::string("x"), "text",
         bytes("\xff\xd8\xff"sv)},
        {"a number into an integer cell", "42"sv, std::int64_t{1}, "INTEGER", std::int64_t{42}},
        {"a number into a NULL integer cell", "-7"sv, Null{}, "int", std::int64_t{-7}},
        {"a word into an integer cell, for the database to judge", "many"sv, std::int64_t{1}, "int",
         std::string("many")},
        {"a real number", "2.5"sv, 1.0, "double", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = path("in.dat");
        // The source file is written anew for each case, so it holds this case's bytes alone.
        put(source, c.file);
        EXPECT_EQ(grid::readValueFile(source, c.current, c.type, go), c.expected);
    }
    // A missing file is a failure and must not be read as an empty value, which would overwrite
    // the cell with nothing.
    EXPECT_THROW(grid::readValueFile(path("missing.dat"), Null{}, "text", go), Failure);
}

}  // namespace
