// Record sets over MariaDB queries: tables paged and written back by key, anything else read-only.
#pragma once

#include <memory>
#include <string>

#include "dbclient/record_set.h"
#include "dbclient/row_view.h"

namespace dbclient::mariadb {

class MariaDbDatabase;

std::shared_ptr<RecordSet> openRecordSet(const std::shared_ptr<MariaDbDatabase>& database,
                                         const std::string& sql, const RowView& view = {});

}  // namespace dbclient::mariadb
