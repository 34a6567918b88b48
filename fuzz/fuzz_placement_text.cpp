// The stored window placement: reading any text back, and writing then reading a number.
#include <cmath>
#include <cstring>

#include "fuzz_input.h"
#include "mainwindow/placement_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= sizeof(float)) {
        float twips = 0;
        std::memcpy(&twips, data, sizeof twips);
        if (std::isfinite(twips)) {
            const float back = mainwindow::placementValue(mainwindow::placementText(twips), -1);
            // Seven significant digits are kept.
            kvfuzz::require(std::isfinite(back));
            kvfuzz::require(std::fabs(back - twips) <= std::fabs(twips) * 1e-6f + 1e-30f);
        }
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const float value = mainwindow::placementValue(text, 1234.5f);
    kvfuzz::require(std::isfinite(value));
    return 0;
}
