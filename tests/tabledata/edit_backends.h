// The three backends as a grid test meets them: a database to open in the window, and another
// user's connection to set up rows and to check what really reached the table.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "dbclient/db_session.h"

namespace edittest {

enum class Kind { Sqlite, Postgres, MariaDb };
std::string kindName(Kind kind);

class EditBackend {
  public:
    virtual ~EditBackend() = default;
    // The table t (id generated, txt text, b bytes, n integer above 0) with rows 1 'one' 1,
    // 2 'two' 2, 3 'three' 3, and the table u (id, v text) with the row 1 'u1'.
    virtual std::shared_ptr<dbclient::DbDatabase> open() = 0;
    virtual void exec(const std::string& sql) const = 0;
    virtual std::string scalar(const std::string& sql) const = 0;
    // The names typed into the Table Name box, and the same qualified for the other user's SQL.
    virtual std::string name(const std::string& table) const = 0;
    // SQL for `count` zero bytes, and a condition that b holds them followed by the bytes in `hex`.
    virtual std::string zeroBytes(std::size_t count) const = 0;
    virtual std::string bytesAre(std::size_t zeros, const std::string& hex) const = 0;
};

std::unique_ptr<EditBackend> makeBackend(Kind kind);

}  // namespace edittest
