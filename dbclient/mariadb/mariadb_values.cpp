/*
 * Turns the rows of an executed prepared statement into the component's values. The RowReader
 * constructor picks a reading for each column from its metadata and binds a buffer to it. Each
 * call to next() then has the library overwrite those buffers with one row, and value() converts
 * them column by column. Buffers are shared by successive rows, so a row's values are copied out
 * before the next fetch. A string longer than its buffer is fetched a second time while its row is
 * still the current one.
 */
#include "dbclient/mariadb/mariadb_values.h"

#include <charconv>
#include <cstring>

#include "dbclient/mariadb/mariadb_errors.h"

namespace dbclient::mariadb {

namespace {

// Character set number 63 is "binary": such strings are bytes, not text.
constexpr unsigned int kBinaryCharset = 63;
// Most values fit; longer ones are fetched again at their full length.
constexpr std::size_t kInitialBuffer = 256;

// Types read through one 64-bit buffer whatever the column's width; the client library widens them
// on fetch.
bool isIntegerType(enum_field_types type) {
    switch (type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            return true;
        default:
            return false;
    }
}

// Types whose character set decides between text and bytes. The type has to be checked as well,
// because the server also reports the binary character set for dates and numbers, which must stay
// text here.
bool isStringType(enum_field_types type) {
    switch (type) {
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            return true;
        default:
            return false;
    }
}

// The double a FLOAT's own shortest text names: 0.1f becomes 0.1, not 0.10000000149011612, and
// writes back as the same FLOAT.
double widened(float value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The plain conversion stands if the text form cannot be made.
    double wide = value;
    if (ec == std::errc()) std::from_chars(buffer, end, wide);
    return wide;
}

}  // namespace

std::string typeName(const MYSQL_FIELD& field) {
    const bool binary = field.charsetnr == kBinaryCharset;
    const bool isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
    const std::string sign = isUnsigned ? " unsigned" : "";
    switch (field.type) {
        case MYSQL_TYPE_TINY:
            return "tinyint" + sign;
        case MYSQL_TYPE_SHORT:
            return "smallint" + sign;
        case MYSQL_TYPE_INT24:
            return "mediumint" + sign;
        case MYSQL_TYPE_LONG:
            return "int" + sign;
        case MYSQL_TYPE_LONGLONG:
            return "bigint" + sign;
        // YEAR gets no sign suffix, even when its unsigned flag is set.
        case MYSQL_TYPE_YEAR:
            return "year";
        case MYSQL_TYPE_FLOAT:
            return "float";
        case MYSQL_TYPE_DOUBLE:
            return "double";
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            return "decimal";
        case MYSQL_TYPE_BIT:
            return "bit";
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return "date";
        case MYSQL_TYPE_TIME:
            return "time";
        case MYSQL_TYPE_DATETIME:
            return "datetime";
        case MYSQL_TYPE_TIMESTAMP:
            return "timestamp";
        case MYSQL_TYPE_JSON:
            return "json";
        case MYSQL_TYPE_GEOMETRY:
            return "geometry";
        case MYSQL_TYPE_STRING:
            // ENUM and SET columns arrive as MYSQL_TYPE_STRING with a flag, so the flags are
            // tested before the character set.
            if (field.flags & ENUM_FLAG) return "enum";
            if (field.flags & SET_FLAG) return "set";
            return binary ? "binary" : "char";
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_VARCHAR:
            return binary ? "varbinary" : "varchar";
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            return binary ? "blob" : "text";
        case MYSQL_TYPE_ENUM:
            return "enum";
        case MYSQL_TYPE_SET:
            return "set";
        default:
            // An empty name marks a type not listed above.
            return {};
    }
}

RowReader::RowReader(MYSQL_STMT* stmt, MYSQL_RES* meta) : stmt_(stmt) {
    const unsigned int count = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    // Both vectors get their final size before any address is taken: the binds point into the
    // elements of columns_, and a later resize would leave them dangling.
    columns_.resize(count);
    binds_.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
        const MYSQL_FIELD& field = fields[i];
        names_.push_back({std::string(field.name, field.name_length), typeName(field)});
        Column& column = columns_[i];
        MYSQL_BIND& bind = binds_[i];
        // Members not set below must be zero, since the library reads the whole structure.
        std::memset(&bind, 0, sizeof bind);
        bind.is_null = &column.isNull;
        bind.error = &column.error;
        if (isIntegerType(field.type)) {
            // The same flag sets both the conversion in value() and is_unsigned, so the library
            // and this class agree on how the 64 bits are read.
            column.as = (field.flags & UNSIGNED_FLAG) ? As::Unsigned : As::Integer;
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &column.integer;
            bind.is_unsigned = (field.flags & UNSIGNED_FLAG) ? 1 : 0;
        } else if (field.type == MYSQL_TYPE_FLOAT) {
            column.as = As::Single;
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &column.single;
        } else if (field.type == MYSQL_TYPE_DOUBLE) {
            column.as = As::Real;
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &column.real;
        } else {
            // Decimals and dates arrive in the server's own text form.
            column.as = field.type == MYSQL_TYPE_BIT ? As::Bits
                        : (isStringType(field.type) || field.type == MYSQL_TYPE_GEOMETRY) &&
                                field.charsetnr == kBinaryCharset
                            ? As::Bytes
                            : As::Text;
            column.buffer.resize(kInitialBuffer);
            bind.buffer_type = column.as == As::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
            bind.buffer = column.buffer.data();
            bind.buffer_length = static_cast<unsigned long>(column.buffer.size());
            // Receives the value's full length even when the buffer holds only its start; value()
            // detects a cut value by it.
            bind.length = &column.length;
        }
    }
    // With no columns there is nothing to bind.
    if (count > 0 && mysql_stmt_bind_result(stmt_, binds_.data()) != 0)
        throw failure("cannot read the rows", mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
}

std::optional<std::vector<Value>> RowReader::next(const std::string& what) {
    const int rc = mysql_stmt_fetch(stmt_);
    if (rc == MYSQL_NO_DATA) return std::nullopt;
    // Only 1 is an error. MYSQL_DATA_TRUNCATED passes through, as value() fetches cut strings
    // again.
    if (rc == 1) throw failure(what, mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
    std::vector<Value> row;
    row.reserve(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) row.push_back(value(i));
    return row;
}

Value RowReader::value(std::size_t index) {
    Column& column = columns_[index];
    // Tested first, because a NULL leaves nothing meaningful in the column's buffer.
    if (column.isNull) return Null{};
    switch (column.as) {
        case As::Integer:
            return static_cast<std::int64_t>(column.integer);
        case As::Unsigned: {
            const auto u = static_cast<unsigned long long>(column.integer);
            // Values above the signed range become decimal text: 9223372036854775807 stays an
            // integer, 9223372036854775808 becomes a string.
            if (u > static_cast<unsigned long long>(INT64_MAX)) return std::to_string(u);
            return static_cast<std::int64_t>(u);
        }
        case As::Real:
            return column.real;
        case As::Single:
            return widened(column.single);
        default:
            break;
    }
    // The length may exceed what was stored, so the view is limited to the buffer: for a 300-byte
    // value it covers 256 bytes until the refetch below replaces it.
    std::string_view bytes(column.buffer.data(), std::min<std::size_t>(column.length, column.buffer.size()));
    // Declared outside the block because `bytes` may point into it until the return.
    std::string full;
    // A value of exactly 256 bytes fits. The bound buffer is never enlarged, so each longer value
    // costs one more call.
    if (column.length > column.buffer.size()) {
        full.resize(column.length);
        MYSQL_BIND bind;
        std::memset(&bind, 0, sizeof bind);
        // The same type as the first bind, so the text or bytes come out in the same form.
        bind.buffer_type = binds_[index].buffer_type;
        bind.buffer = full.data();
        bind.buffer_length = column.length;
        unsigned long length = 0;
        bind.length = &length;
        if (mysql_stmt_fetch_column(stmt_, &bind, static_cast<unsigned int>(index), 0) != 0)
            throw failure("cannot read a long value", mysql_stmt_errno(stmt_), mysql_stmt_error(stmt_));
        full.resize(std::min<unsigned long>(length, column.length));
        bytes = full;
    }
    if (column.as == As::Text) return std::string(bytes);
    if (column.as == As::Bits) {
        std::int64_t bits = 0;
        // The most significant byte comes first: bytes 1 and 1 give 1 * 256 + 1 = 257. The
        // unsigned cast keeps a byte of 128 or more from sign-extending over the higher bits.
        for (const char c : bytes) bits = (bits << 8) | static_cast<unsigned char>(c);
        return bits;
    }
    return Blob{std::vector<unsigned char>(bytes.begin(), bytes.end())};
}

}  // namespace dbclient::mariadb
