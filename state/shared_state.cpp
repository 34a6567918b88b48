/*
 * Defines the shared objects: the pointers start out null and the object name empty.
 */
#include "state/shared_state.h"

namespace Module1 {

std::shared_ptr<dbclient::DbSession> CurrentSession;
std::shared_ptr<dbclient::DbDatabase> CurrentDatabase;
std::shared_ptr<dbclient::RecordSet> CurrentRecordSet;
std::string SchemaObjectName;
state::MainWindow* MainWindow = nullptr;

}  // namespace Module1
