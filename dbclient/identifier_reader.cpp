/*
 * Reads dotted names, and the select-all statement around one, with a small hand-written scanner.
 * Both entry points build a Reader over the text and let it move a single position forward; a
 * result comes back only if the chain reaches the end of the text. The dialect decides at each
 * name which quotes open it, whether it folds and how it may start.
 */
#include "dbclient/identifier_reader.h"

namespace dbclient {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameChar(char c) {
    // Plain char may be signed, which would make bytes from 0x80 up negative. Through the unsigned
    // value they all count as name characters, so a UTF-8 name is kept whole.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$' ||
           u >= 0x80;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Holds a view of the text and a reference to the dialect, so both must outlive it. The position
// never passes the end of the text, which keeps the subtraction in keyword() from wrapping.
class Reader {
  public:
    Reader(std::string_view text, const Dialect& dialect) : text_(text), dialect_(dialect) {}

    bool atEnd() const { return at_ == text_.size(); }
    void skipBlanks() {
        while (!atEnd() && isBlank(text_[at_])) ++at_;
    }
    bool symbol(char c) {
        if (atEnd() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // A keyword in any case that does not run on into a name ("fromemp").
    bool keyword(std::string_view word) {
        // `word` must be given in lower case, as only the text is folded. The position moves only
        // on a full match.
        if (text_.size() - at_ < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (lower(text_[at_ + i]) != word[i]) return false;
        if (at_ + word.size() < text_.size() && isNameChar(text_[at_ + word.size()])) return false;
        at_ += word.size();
        return true;
    }
    std::optional<NamePart> name() {
        if (!atEnd() && dialect_.quotes.find(text_[at_]) != std::string_view::npos) return quotedName();
        // This restricts the first character only: "emp1" is a name in every dialect, "1emp" only
        // where bare names may start with a digit.
        if (atEnd() || (!dialect_.bareMayStartWithDigit && (isDigit(text_[at_]) || text_[at_] == '$')))
            return std::nullopt;
        NamePart part;
        while (!atEnd() && isNameChar(text_[at_]))
            part.text += dialect_.foldsBareNames ? lower(text_[at_++]) : text_[at_++];
        // Nothing was read because the first character cannot be in a name, as with "*" or a
        // second dot in "a..b".
        if (part.text.empty()) return std::nullopt;
        return part;
    }
    std::optional<std::vector<NamePart>> chain(std::size_t maxParts) {
        std::vector<NamePart> parts;
        for (;;) {
            skipBlanks();
            auto part = name();
            if (!part) return std::nullopt;
            parts.push_back(std::move(*part));
            skipBlanks();
            if (atEnd()) return parts;
            // With text left over, only a dot with room for another part may follow. With two
            // parts allowed, "a.b.c" is refused after "b", and "emp where" or "emp;" after "emp".
            if (parts.size() == maxParts || !symbol('.')) return std::nullopt;
        }
    }

  private:
    std::optional<NamePart> quotedName() {
        const char quote = text_[at_++];
        NamePart part{{}, true};
        for (;;) {
            if (atEnd()) return std::nullopt;
            const char c = text_[at_++];
            // A quote followed by another is consumed as a pair and added once, so "a""b" reads as
            // a"b. A single quote, or one at the end of the text, closes the name.
            if (c == quote && !symbol(quote)) break;
            part.text += c;
        }
        if (part.text.empty()) return std::nullopt;
        return part;
    }

    std::string_view text_;
    const Dialect& dialect_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<NamePart>> readNameChain(std::string_view text, const Dialect& dialect,
                                                   std::size_t maxParts) {
    return Reader(text, dialect).chain(maxParts);
}

std::optional<std::vector<NamePart>> tableOfSelectAll(std::string_view sql, const Dialect& dialect) {
    Reader reader(sql, dialect);
    reader.skipBlanks();
    if (!reader.keyword("select")) return std::nullopt;
    reader.skipBlanks();
    if (!reader.symbol('*')) return std::nullopt;
    reader.skipBlanks();
    if (!reader.keyword("from")) return std::nullopt;
    // The chain must run to the end of the text, so a WHERE clause, an alias or a second table
    // makes the whole statement unrecognised.
    return reader.chain(2);
}

}  // namespace dbclient
