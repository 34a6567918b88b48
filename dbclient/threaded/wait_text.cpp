#include "dbclient/threaded/wait_text.h"

namespace dbclient::threaded {

std::string tableOfQuery(const std::string& sql) {
    static const std::string prefix = "select * from ";
    std::string name = sql.compare(0, prefix.size(), prefix) == 0 ? sql.substr(prefix.size()) : sql;
    std::string shown;
    // Quotes guard names in SQL; in a sentence they are noise. A doubled quote stands for one.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '"' || c == '`') {
            if (i + 1 < name.size() && name[i + 1] == c) {
                shown += c;
                ++i;
            }
            continue;
        }
        shown += c;
    }
    return shown;
}

}  // namespace dbclient::threaded
