// The Table Data command: the selected node's table or view into the grid.
#pragma once

#include <string>

#include "dbclient/db_session.h"

class frmMain_2;

namespace tabledata {

// Takes the name from the selected node of window.tvTreeView (asking for it when the text is
// empty), checks it, opens it on CurrentDatabase into CurrentRecordSet, binds it to VEXDC1 and
// shows DBGrid1 and VEXDC1. A failure to open, bind or show is shown with its text; what was shown
// stays shown.
void TableData_Click(frmMain_2& window);

// "select * from " and the object's own schema-qualified name, quoted by the database: the typed
// text never reaches the SQL.
std::string selectAllSql(const dbclient::DbDatabase& database, const dbclient::MetadataObject& object);

}  // namespace tabledata
