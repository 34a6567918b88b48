// A schema's Object List over objects written into several catalogs, one per part of a catalog read
// that ran on several threads at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbclient/catalog.h"

namespace dbclient {

struct CatalogPart {
    std::shared_ptr<Catalog> catalog;
    std::vector<Catalog::ObjectId> objects;  // finished objects, in the list's order
};

// One attribute per object, named by it, the parts one after the other; the same attributes as
// SchemaCatalog::objectList gives for the objects of one catalog.
std::shared_ptr<MetadataObject> objectListOver(std::vector<CatalogPart> parts, const std::string& schema);

}  // namespace dbclient
