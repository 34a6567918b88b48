// A schema's Object List over objects written into several catalogs, one per part of a catalog read
// that ran on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/catalog.h"

namespace dbclient {

// A finished object of one of the catalogs.
struct CatalogEntry {
    std::uint32_t catalog = 0;
    Catalog::ObjectId object = 0;
};

// One attribute per entry, named by its object, in the entries' order; the same attributes as
// SchemaCatalog::objectList gives for the objects of one catalog.
std::shared_ptr<MetadataObject> objectListOver(std::vector<std::shared_ptr<Catalog>> catalogs,
                                               std::vector<CatalogEntry> entries, const std::string& schema);

}  // namespace dbclient
