// A column's attribute names, found once in a catalog for the many columns a reader builds.
#pragma once

#include "dbclient/catalog.h"
#include "dbclient/catalog_layout.h"

namespace dbclient {

struct ColumnAttributeNames {
    explicit ColumnAttributeNames(Catalog& c)
        : name(c.name(layout::kName)),
          position(c.name(layout::kPosition)),
          dataType(c.name(layout::kDataType)),
          dataSize(c.name(layout::kDataSize)),
          precision(c.name(layout::kPrecision)),
          scale(c.name(layout::kScale)),
          isNullable(c.name(layout::kIsNullable)),
          defaultValue(c.name(layout::kDefaultValue)),
          isPrimaryKey(c.name(layout::kIsPrimaryKey)),
          collation(c.name(layout::kCollation)) {}
    const Catalog::Text name, position, dataType, dataSize, precision, scale, isNullable, defaultValue,
        isPrimaryKey, collation;
};

}  // namespace dbclient
