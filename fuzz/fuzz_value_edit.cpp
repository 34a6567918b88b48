// Turning typed cell text into a value, for every kind of cell and any declared type.
#include <cstring>

#include "fuzz_input.h"
#include "grid/value_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvfuzz::Input input(data, size);
    const std::uint8_t kind = input.byte();
    const std::string typeName = input.piece();
    const std::string text = input.rest();
    dbclient::Value current;
    switch (kind % 6) {
        case 0:
            current = dbclient::Null{};
            break;
        case 1:
            current = std::int64_t{42};
            break;
        case 2:
            current = 2.5;
            break;
        case 3:
            current = std::string("was");
            break;
        case 4:
            current = dbclient::Blob{{0xde, 0xad}};
            break;
        default:
            current = true;
            break;
    }
    const dbclient::Value value = dbclient::qt::valueFromEdit(text, current, typeName);
    if (text.empty()) {
        kvfuzz::require(dbclient::isNull(value) || std::get<std::string>(value).empty());
    } else {
        // Text the cell's kind cannot hold stays the text, for the database to judge.
        kvfuzz::require(!dbclient::isNull(value));
        if (const auto* kept = std::get_if<std::string>(&value)) kvfuzz::require(*kept == text);
    }
    (void)dbclient::toText(value);
    return 0;
}
