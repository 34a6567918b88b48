// Reading a prepared statement's rows into the component's values, one bound buffer per column.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/value.h"

namespace dbclient::mariadb {

class RowReader {
  public:
    // Binds a buffer for each column of `meta`, the result of the executed `stmt`.
    RowReader(MYSQL_STMT* stmt, MYSQL_RES* meta);

    const std::vector<ResultColumn>& columns() const { return names_; }
    // The next row, or nullopt after the last; throws ServerFailure naming `what`.
    std::optional<std::vector<Value>> next(const std::string& what);

  private:
    enum class As { Integer, Unsigned, Real, Single, Text, Bytes, Bits };
    struct Column {
        As as = As::Text;
        long long integer = 0;
        double real = 0;
        float single = 0;
        std::vector<char> buffer;
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
    };

    Value value(std::size_t index);

    MYSQL_STMT* stmt_;
    std::vector<ResultColumn> names_;
    std::vector<Column> columns_;
    std::vector<MYSQL_BIND> binds_;
};

// The type name of a result column, as MariaDB spells its column types.
std::string typeName(const MYSQL_FIELD& field);

}  // namespace dbclient::mariadb
