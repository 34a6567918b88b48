// GetMetadata of a server's wide schema and a walk of every attribute, as the schema tree reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "dbclient/db_session.h"
#include "dbclient/metadata.h"

namespace bench {

// The attributes below `object`, `depth` levels deep, each name read once.
std::int64_t countAttributes(const dbclient::MetadataObject& object, int depth);

// Times `open` and GetMetadata(schema), then the walk ten levels deep: describe_s, walk_s,
// attributes, peak_rss_mb and bytes_per_attribute.
void describeAndWalk(const Reporter& report,
                     const std::function<std::shared_ptr<dbclient::DbDatabase>()>& open,
                     const std::string& schema);

}  // namespace bench
