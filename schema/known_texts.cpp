/*
 * Files a stored text under its key, overwriting whatever key shared that slot before.
 */
#include "schema/known_texts.h"

namespace schema {

void KnownTexts::remember(const dbclient::AttributeKey& key, NodeTexts::Ref text) {
    if (key.empty()) return;
    if (!entries_) entries_ = std::make_unique<Entry[]>(std::size_t{1} << kBits);
    entries_[slotOf(key)] = Entry{key, text};
}

}  // namespace schema
