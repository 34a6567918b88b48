// The metadata walk: one tree node per attribute, descending into nested metadata objects.
#pragma once

#include <cstddef>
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

// When an object with many attributes may be read on several threads at once (a catalog's Object
// List) and the tree takes branches, the walk splits its attributes into parts that threads of
// their own walk side by side; the tree ends as one walk of the whole would leave it.
struct WalkParts {
    std::size_t from = 1024;  // fewer attributes are walked in one part
    std::size_t most = 12;    // 1: always in one part
};
bool AddMetadataNodes(schema::TreeTarget& tree, const std::shared_ptr<dbclient::MetadataObject>& metadata,
                      int parentIndex, int depth, const WalkParts& parts);

}  // namespace Module1
