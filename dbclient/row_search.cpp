/*
 * Forwards a search to the record set's own virtual findRow, whose default throws a Failure unless
 * a subclass overrides it.
 */
#include "dbclient/row_search.h"

#include "dbclient/record_set.h"
#include "failure/failure.h"

namespace dbclient {

std::optional<FoundRow> RecordSet::findRow(const RowSearch& /*search*/, std::int64_t /*from*/) {
    throw failures::component("these rows cannot be searched");
}

std::optional<FoundRow> findRow(RecordSet& rows, const RowSearch& search, std::int64_t from) {
    return rows.findRow(search, from);
}

}  // namespace dbclient
