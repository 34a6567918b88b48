#include "platform/prompt_text.h"

#include <QFontMetrics>
#include <QStringList>

namespace platform {

namespace {

constexpr QChar kEllipsis(0x2026);

QString shortenedRun(const QString& run, const QFontMetrics& metrics, int width) {
    // Measuring a run of megabytes costs seconds; a few hundred characters at each end are plenty.
    constexpr qsizetype kKept = 200;
    QString kept = run.size() > 2 * kKept ? run.left(kKept) + kEllipsis + run.right(kKept) : run;
    QString elided = metrics.elidedText(kept, Qt::ElideMiddle, width);
    // A run that fits the width but is still overlong in characters is shortened all the same.
    if (!elided.contains(kEllipsis)) {
        const qsizetype half = (kLongestRun - 1) / 2;
        elided = run.left(half) + kEllipsis + run.right(half);
    }
    return elided;
}

}  // namespace

PromptText promptText(const QString& prompt, const QFontMetrics& metrics, int width, int mostLines) {
    PromptText result;
    QStringList lines;
    bool cut = false;  // lines were left out at the end
    for (const QString& paragraph : prompt.split(QLatin1Char('\n'))) {
        if (lines.size() >= mostLines) {
            cut = true;
            break;
        }
        QString line;
        bool started = false;
        for (QString word : paragraph.split(QLatin1Char(' '))) {
            if (word.size() > kLongestRun) {
                word = shortenedRun(word, metrics, width);
                result.shortened = true;
            }
            const QString candidate = started ? line + QLatin1Char(' ') + word : word;
            if (!started || metrics.horizontalAdvance(candidate) <= width) {
                line = candidate;
                started = true;
                continue;
            }
            lines.append(line);
            line = word;
            if (lines.size() >= mostLines) {
                cut = true;
                started = false;
                break;
            }
        }
        if (started) lines.append(line);
    }
    if (cut) {
        lines.append(QString(kEllipsis));
        result.shortened = true;
    }
    result.shown = lines.join(QLatin1Char('\n'));
    return result;
}

}  // namespace platform
