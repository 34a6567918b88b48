// A schema object whose catalog is read when its attributes are first asked for, by the backend's
// own reader of one schema.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/catalog.h"
#include "dbclient/catalog_layout.h"
#include "dbclient/memory_metadata.h"
#include "failure/failure.h"

namespace dbclient {

// Reader(connection, schema, std::nullopt, known...) reads the whole schema and all() lists its
// objects; `known` is what the backend already knows of the schema. The connection is shared, so a
// tree walked later still reads through the session that made it.
template <class Reader, class Connection, class... Known>
std::shared_ptr<MemoryObject> lazySchema(const std::shared_ptr<Connection>& connection,
                                         const std::string& schema, Known... known) {
    auto object = std::make_shared<MemoryObject>(type_code::kSchema, schema, schema);
    object->setLoader([weak = std::weak_ptr<Connection>(connection), schema, known...](MemoryObject& self) {
        const auto connection = weak.lock();
        if (!connection) throw failures::component("the connection to the database is closed");
        Reader reader(*connection, schema, std::nullopt, known...);
        std::vector<Catalog::ObjectId> objects;
        for (const auto& entry : reader.all()) objects.push_back(entry.second);
        self.add(layout::kSchemaName, schema)
            .add(layout::kObjectCount, static_cast<std::int64_t>(objects.size()))
            .add(layout::kObjectList, reader.objectList(objects));
    });
    return object;
}

}  // namespace dbclient
