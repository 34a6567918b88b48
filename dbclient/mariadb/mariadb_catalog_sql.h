// The bulk reads of one database's catalog. Each takes the database's name and, after it, an
// optional object name that a filter appended by the reader binds. None asks for a table's
// statistics (AUTO_INCREMENT, row counts), which would make the server open every table.
#pragma once

namespace dbclient::mariadb::catalog_sql {

inline constexpr const char* kTables =
    "SELECT TABLE_NAME, TABLE_TYPE, TABLE_COMMENT, ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA "
    "= ?";
inline constexpr const char* kColumns =
    "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH,"
    " NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, COLLATION_NAME, COLUMN_COMMENT, EXTRA"
    " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ?";
inline constexpr const char* kIndexes =
    "SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME, INDEX_TYPE"
    " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ?";
inline constexpr const char* kForeignKeys =
    "SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME,"
    " REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE"
    " WHERE TABLE_SCHEMA = ? AND REFERENCED_TABLE_NAME IS NOT NULL";
inline constexpr const char* kViews =
    "SELECT TABLE_NAME, VIEW_DEFINITION, IS_UPDATABLE FROM information_schema.VIEWS WHERE TABLE_SCHEMA = ?";
inline constexpr const char* kRoutines =
    "SELECT ROUTINE_NAME, ROUTINE_TYPE, DTD_IDENTIFIER, ROUTINE_BODY, ROUTINE_DEFINITION, ROUTINE_COMMENT,"
    " IS_DETERMINISTIC, SQL_DATA_ACCESS FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = ?";
inline constexpr const char* kParameters =
    "SELECT SPECIFIC_NAME, ROUTINE_TYPE, ORDINAL_POSITION, PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER"
    " FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = ?";
inline constexpr const char* kSchemas =
    "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA"
    " WHERE SCHEMA_NAME NOT IN ('information_schema', 'performance_schema') ORDER BY BINARY SCHEMA_NAME";

}  // namespace dbclient::mariadb::catalog_sql
