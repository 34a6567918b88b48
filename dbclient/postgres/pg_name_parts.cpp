/*
 * Cuts a dotted name into parts, noting which were quoted, and lists the spellings to try for
 * each.
 */
#include "dbclient/postgres/pg_name_parts.h"

namespace dbclient::postgres {

std::optional<std::vector<NamePart>> splitName(const std::string& name) {
    std::vector<NamePart> parts;
    std::size_t i = 0;
    const std::size_t n = name.size();
    for (;;) {
        NamePart part;
        if (i < n && name[i] == '"') {
            part.quoted = true;
            ++i;
            for (;;) {
                if (i >= n) return std::nullopt;
                if (name[i] == '"') {
                    // A doubled quote stands for one quote character, so "a""b" reads as a"b.
                    if (i + 1 < n && name[i + 1] == '"') {
                        part.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part.text += name[i++];
            }
            if (part.text.empty()) return std::nullopt;
        } else {
            while (i < n && name[i] != '.') {
                if (name[i] == '"') return std::nullopt;
                part.text += name[i++];
            }
            if (part.text.empty()) return std::nullopt;
        }
        parts.push_back(std::move(part));
        // The end is accepted only right after a part, so "a." goes round once more and fails on
        // the empty part.
        if (i == n) return parts;
        // Only a quoted part can stop at anything but a dot here, as in "a"b.
        if (name[i] != '.') return std::nullopt;
        ++i;
    }
}

std::string foldCase(std::string text) {
    // Plain range tests keep the locale out of it and leave the bytes of non-ASCII letters
    // unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> spellings(const NamePart& part) {
    std::vector<std::string> out{part.text};
    if (!part.quoted) {
        // A bare Users gives Users, then users; a bare users gives just itself.
        std::string folded = foldCase(part.text);
        if (folded != part.text) out.push_back(std::move(folded));
    }
    return out;
}

}  // namespace dbclient::postgres
