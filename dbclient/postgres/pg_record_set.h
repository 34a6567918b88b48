// Record sets over PostgreSQL queries: keyset paging on the primary key (else ctid), writes
// guarded by the row version xmin.
#pragma once

#include <memory>
#include <string>

#include "dbclient/record_set.h"
#include "dbclient/row_view.h"

namespace dbclient::postgres {

class PgDatabase;

std::shared_ptr<RecordSet> openPgRecordSet(const std::shared_ptr<PgDatabase>& database,
                                           const std::string& sql, const RowView& view = {});

}  // namespace dbclient::postgres
