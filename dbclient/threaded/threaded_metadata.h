// Metadata objects of a threaded database: attributes that still have to be read from the
// catalog are read on the worker; once an object is in memory it is answered in place.
#pragma once

#include <memory>

#include "dbclient/metadata.h"

namespace dbclient::threaded {

class ThreadedDatabase;

std::shared_ptr<MetadataObject> wrapMetadata(std::shared_ptr<const ThreadedDatabase> database,
                                             std::shared_ptr<MetadataObject> object);

}  // namespace dbclient::threaded
