// The metadata walk: one tree node per attribute, descending into nested metadata objects.
#pragma once

#include <memory>

#include "dbclient/metadata.h"
#include "schema/tree_target.h"

namespace Module1 {

// Adds a node for each attribute of `metadata` as the last children of `parentIndex`, and walks
// nested objects while `depth` allows. A failing attribute gives an error node named after the
// current attribute; a failure while naming it (also when there is no current attribute yet, which
// becomes a missing-object failure) passes to the caller. Returns false for depth 0, else the flag
// of the last nested walk that came back, or true when there was none.
bool AddMetadataNodes(schema::TreeTarget& tree, const std::shared_ptr<dbclient::MetadataObject>& metadata,
                      int parentIndex, int depth);

}  // namespace Module1
