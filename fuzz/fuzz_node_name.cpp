// The Table Data command's reading of a tree node's text.
#include "fuzz_input.h"
#include "tabledata/node_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const tabledata::NodeName cut = tabledata::nameFromNodeText(text);
    using Kind = tabledata::NodeName::Kind;
    kvfuzz::require((cut.kind == Kind::Ask) == text.empty());
    if (cut.kind == Kind::Name) {
        // Always a non-empty leading piece of the text, without a space in it.
        kvfuzz::require(!cut.name.empty() && text.rfind(cut.name, 0) == 0);
        kvfuzz::require(cut.name.find(' ') == std::string::npos);
    } else {
        kvfuzz::require(cut.name.empty());
    }
    return 0;
}
