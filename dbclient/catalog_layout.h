// The names of the metadata's attributes, spelled once for the three backends' catalog readers.
#pragma once

namespace dbclient::layout {

// Catalog::name(const char*) looks these up by address and keeps the pointer, which works because
// literals live as long as the program. Passing these constants instead of a literal typed at the
// call keeps one address per name and avoids a second search by spelling. The longest has 15
// characters, within the 32 up to which Catalog shares texts, so a value that reads the same gets
// the same Text.
inline constexpr const char* kArgumentCount = "ArgumentCount";
inline constexpr const char* kArgumentList = "ArgumentList";
inline constexpr const char* kAttributeCount = "AttributeCount";
inline constexpr const char* kAttributeList = "AttributeList";
inline constexpr const char* kAutoIncrement = "AutoIncrement";
inline constexpr const char* kBaseType = "BaseType";
inline constexpr const char* kCacheSize = "CacheSize";
inline constexpr const char* kCollation = "Collation";
inline constexpr const char* kColumnCount = "ColumnCount";
// The picture tool in bench/tree finds a tree node by text that starts with this spelling, so a
// change here has to be checked against it.
inline constexpr const char* kColumnList = "ColumnList";
inline constexpr const char* kComment = "Comment";
inline constexpr const char* kCurrentSchema = "CurrentSchema";
inline constexpr const char* kCycles = "Cycles";
inline constexpr const char* kDataAccess = "DataAccess";
inline constexpr const char* kDataSize = "DataSize";
inline constexpr const char* kDataType = "DataType";
inline constexpr const char* kDatabaseName = "DatabaseName";
inline constexpr const char* kDefaultValue = "DefaultValue";
inline constexpr const char* kDefinition = "Definition";
inline constexpr const char* kEngine = "Engine";
inline constexpr const char* kExtra = "Extra";
inline constexpr const char* kFileName = "FileName";
inline constexpr const char* kForeignKeyCount = "ForeignKeyCount";
// Spelled without the "List" ending that ArgumentList, ColumnList and SchemaList have; kIndexes
// does the same. A name put together from a stem and "List" would not match these two.
inline constexpr const char* kForeignKeys = "ForeignKeys";
inline constexpr const char* kIncrement = "Increment";
inline constexpr const char* kIndexCount = "IndexCount";
inline constexpr const char* kIndexes = "Indexes";
inline constexpr const char* kIsDeterministic = "IsDeterministic";
inline constexpr const char* kIsMaterialized = "IsMaterialized";
inline constexpr const char* kIsNullable = "IsNullable";
// A different name from kPrimaryKey below: the two spellings get separate Texts, so one cannot be
// used to look up the other.
inline constexpr const char* kIsPrimaryKey = "IsPrimaryKey";
inline constexpr const char* kIsTemporary = "IsTemporary";
inline constexpr const char* kIsUpdatable = "IsUpdatable";
inline constexpr const char* kLabels = "Labels";
inline constexpr const char* kLanguage = "Language";
inline constexpr const char* kLastValue = "LastValue";
inline constexpr const char* kMaxValue = "MaxValue";
inline constexpr const char* kMinValue = "MinValue";
inline constexpr const char* kMode = "Mode";
inline constexpr const char* kName = "Name";
inline constexpr const char* kObjectCount = "ObjectCount";
// The picture tool starts its descent at a node whose text begins with this spelling, so it too
// has to agree.
inline constexpr const char* kObjectList = "ObjectList";
inline constexpr const char* kObjectName = "ObjectName";
inline constexpr const char* kPosition = "Position";
inline constexpr const char* kPrecision = "Precision";
inline constexpr const char* kPrimaryKey = "PrimaryKey";
inline constexpr const char* kResult = "Result";
inline constexpr const char* kReturnsSet = "ReturnsSet";
inline constexpr const char* kScale = "Scale";
inline constexpr const char* kSchemaCount = "SchemaCount";
inline constexpr const char* kSchemaList = "SchemaList";
inline constexpr const char* kSchemaName = "SchemaName";
inline constexpr const char* kSequence = "Sequence";
inline constexpr const char* kServerVersion = "ServerVersion";
inline constexpr const char* kSource = "Source";
inline constexpr const char* kStartValue = "StartValue";
inline constexpr const char* kStrict = "Strict";
inline constexpr const char* kTypeKind = "TypeKind";
inline constexpr const char* kVolatility = "Volatility";
// The last part is "Rowid" with a small i; lookups by spelling are case-sensitive.
inline constexpr const char* kWithoutRowid = "WithoutRowid";

}  // namespace dbclient::layout
