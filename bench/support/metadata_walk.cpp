/*
 * Measures what reading a schema's metadata costs in time and memory. One clock runs from before
 * the open, so the walk's figure includes the describe step, and the recursive count supplies the
 * divisor for the memory figure.
 */
#include "bench/support/metadata_walk.h"

namespace bench {

std::int64_t countAttributes(const dbclient::MetadataObject& object, int depth) {
    std::int64_t count = 0;
    const int n = object.AttributeCount();
    for (int i = 0; i < n; ++i) {
        const auto attribute = object.Attribute(i);
        ++count;
        // At depth 1 a nested object is counted and its name read, but it is not entered.
        if (attribute->IsMetadataObject() && depth > 1) {
            const auto value = attribute->Value();
            count += countAttributes(*std::get<std::shared_ptr<dbclient::MetadataObject>>(value), depth - 1);
        } else {
            // The volatile store keeps the name read from being optimized away.
            volatile bool sink = attribute->Name().empty();
            (void)sink;
        }
    }
    return count;
}

void describeAndWalk(const Reporter& report,
                     const std::function<std::shared_ptr<dbclient::DbDatabase>()>& open,
                     const std::string& schema) {
    const double before = peakRssMb();
    const auto start = Clock::now();
    const auto db = open();
    const auto described = db->GetMetadata(schema);
    described->AttributeCount();  // reads the schema's catalog
    report("describe_s", secondsSince(start), "s");
    const std::int64_t attributes = countAttributes(*described, 10);
    const double seconds = secondsSince(start);
    const double peak = peakRssMb();
    report("walk_s", seconds, "s");
    report("attributes", static_cast<double>(attributes), "count");
    report("peak_rss_mb", peak, "MB");
    // Growth of the peak since before the open: 10 MB over 10,000 attributes gives about 1049 B.
    report("bytes_per_attribute", (peak - before) * 1024 * 1024 / static_cast<double>(attributes), "B");
}

}  // namespace bench
