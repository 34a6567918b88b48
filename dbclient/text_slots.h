// Stored texts found again by a hash of their bytes: open addressing over slots that hold the hash's
// low half and the text's place plus 1 (0 for an empty slot), kept at most half full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbclient/block_memory.h"

namespace dbclient {

class TextSlots {
  public:
    explicit TextSlots(std::size_t firstSize) : firstSize_(firstSize) {}

    // The place of a text with `hash` that `same(place)` accepts; else `store()` stores the text and
    // its place is kept for the next time.
    template <class Same, class Store>
    std::uint32_t findOrAdd(std::uint32_t hash, Same&& same, Store&& store) {
        if (count_ * 2 >= size_) grow();
        const std::size_t mask = size_ - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].placePlusOne != 0; i = (i + 1) & mask)
            if (slots_[i].hash == hash && same(slots_[i].placePlusOne - 1)) return slots_[i].placePlusOne - 1;
        const std::uint32_t place = store();
        slots_[i] = Slot{hash, place + 1};
        ++count_;
        return place;
    }

  private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t placePlusOne;  // 0: empty, as fresh pages are
    };

    void grow() {
        const std::size_t size = size_ == 0 ? firstSize_ : size_ * 2;
        Block<Slot> grown = allocateBlock<Slot>(size, Pages::Now);
        const std::size_t mask = size - 1;
        for (std::size_t at = 0; at < size_; ++at) {
            const Slot& slot = slots_[at];
            if (slot.placePlusOne == 0) continue;
            std::size_t i = slot.hash & mask;
            while (grown[i].placePlusOne != 0) i = (i + 1) & mask;
            grown[i] = slot;
        }
        slots_ = std::move(grown);
        size_ = size;
    }

    std::size_t firstSize_;  // a power of two
    Block<Slot> slots_;
    std::size_t size_ = 0;
    std::size_t count_ = 0;
};

}  // namespace dbclient
