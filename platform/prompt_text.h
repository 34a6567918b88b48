// The prompt of a message box as it is shown: wrapped at word boundaries, with only an overlong
// unbroken run (a path, a long name) shortened in its own middle.
#pragma once

#include <QString>

class QFontMetrics;

namespace platform {

// A run of more characters than this, with no space in it, is shortened in its middle.
inline constexpr qsizetype kLongestRun = 80;

struct PromptText {
    QString shown;
    bool shortened = false;  // something was left out: the whole text belongs in the details
};

// Lines are broken at spaces so that none is wider than `width` pixels, unless a single word is;
// past `mostLines` lines the rest is left out (the box would reach past the screen).
PromptText promptText(const QString& prompt, const QFontMetrics& metrics, int width, int mostLines);

}  // namespace platform
