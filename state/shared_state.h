// The state shared between the forms: the session, the connection, the current record set,
// the schema object name and the main window.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_session.h"
#include "state/main_window.h"

namespace Module1 {

extern std::shared_ptr<dbclient::DbSession> CurrentSession;
extern std::shared_ptr<dbclient::DbDatabase> CurrentDatabase;
extern std::shared_ptr<dbclient::RecordSet> CurrentRecordSet;
extern std::string SchemaObjectName;
extern state::MainWindow* MainWindow;

}  // namespace Module1
