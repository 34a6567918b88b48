// The text form of the stored window placement: a single-precision number in the general form
// (at most seven significant digits, no group separators, the user's decimal separator).
#pragma once

#include <string>

namespace mainwindow {

std::string placementText(float twips);

// The number in the text, or fallback when the text holds no finite number.
float placementValue(const std::string& text, float fallback);

}  // namespace mainwindow
