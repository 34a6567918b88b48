/*
 * Looks a name up in the database's metadata and hands the object on only if its type code marks
 * it as a view or a table; the bool form just tests whether an object came back.
 */
#include "tabledata/is_table_or_view.h"

#include "failure/current_error.h"
#include "platform/dialogs.h"

namespace tabledata {

std::shared_ptr<dbclient::MetadataObject> checkTableOrView(std::shared_ptr<dbclient::DbDatabase>& database,
                                                           const std::string& name) {
    std::shared_ptr<dbclient::MetadataObject> accepted;
    withHandler(
        [&] {
            if (!database) throw failures::missingObject();
            std::shared_ptr<dbclient::MetadataObject> object = database->GetMetadata(name);
            if (!object) throw failures::missingObject();
            // Two reads, in this order, both always made.
            const int first = object->TypeCode();
            const int second = object->TypeCode();
            // The first read is tested only for a view and the second only for a table, so a table
            // gets in through the right-hand test after the left one fails.
            if (first == dbclient::type_code::kView || second == dbclient::type_code::kTable) {
                accepted = std::move(object);
                return;
            }
            platform::dialogs().messageBox(name + " is not a table or a view");
        },
        [] { platform::dialogs().messageBox(CurrentError::text()); });
    return accepted;
}

}  // namespace tabledata

namespace Module1 {

bool IsTableOrView(std::shared_ptr<dbclient::DbDatabase>& database, const std::string& name) {
    return tabledata::checkTableOrView(database, name) != nullptr;
}

}  // namespace Module1
