#include "dbclient/postgres/pg_table_query.h"

#include <vector>

#include "dbclient/postgres/pg_name_parts.h"

namespace dbclient::postgres {

namespace {

class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool skipSpace() {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
        return pos_ > from;
    }
    bool keyword(const char* word) {
        std::size_t i = pos_;
        for (const char* w = word; *w; ++w, ++i)
            if (i >= text_.size() || foldCase(std::string(1, text_[i]))[0] != *w) return false;
        if (i < text_.size() && isIdentifierChar(text_[i])) return false;
        pos_ = i;
        return true;
    }
    bool symbol(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // One identifier, bare (folded to lower case) or double-quoted (exact).
    std::optional<std::string> identifier() {
        if (symbol('"')) {
            std::string name;
            for (;;) {
                if (atEnd()) return std::nullopt;
                const char c = text_[pos_++];
                if (c == '"') {
                    if (symbol('"')) {
                        name += '"';
                        continue;
                    }
                    break;
                }
                name += c;
            }
            if (name.empty()) return std::nullopt;
            return name;
        }
        if (pos_ >= text_.size() || !isIdentifierStart(text_[pos_])) return std::nullopt;
        const std::size_t from = pos_;
        while (pos_ < text_.size() && isIdentifierChar(text_[pos_])) ++pos_;
        return foldCase(text_.substr(from, pos_ - from));
    }

  private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static bool isIdentifierStart(char c) {
        const auto u = static_cast<unsigned char>(c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || u >= 0x80;
    }
    static bool isIdentifierChar(char c) {
        return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '$';
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::optional<std::string> tableOfSelectAll(const std::string& sql) {
    Reader r(sql);
    r.skipSpace();
    if (!r.keyword("select")) return std::nullopt;
    r.skipSpace();
    if (!r.symbol('*')) return std::nullopt;
    r.skipSpace();
    if (!r.keyword("from")) return std::nullopt;
    r.skipSpace();
    std::vector<std::string> parts;
    auto first = r.identifier();
    if (!first) return std::nullopt;
    parts.push_back(std::move(*first));
    r.skipSpace();
    if (r.symbol('.')) {
        r.skipSpace();
        auto second = r.identifier();
        if (!second) return std::nullopt;
        parts.push_back(std::move(*second));
        r.skipSpace();
    }
    if (!r.atEnd()) return std::nullopt;
    std::string chain = quoted(parts.front());
    if (parts.size() == 2) chain += "." + quoted(parts.back());
    return chain;
}

}  // namespace dbclient::postgres
