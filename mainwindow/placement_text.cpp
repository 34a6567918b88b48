#include "mainwindow/placement_text.h"

#include <QLocale>
#include <cmath>

namespace mainwindow {

namespace {

QLocale userLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

std::string placementText(float twips) {
    return userLocale().toString(static_cast<double>(twips), 'g', 7).toStdString();
}

float placementValue(const std::string& text, float fallback) {
    const QString trimmed = QString::fromStdString(text).trimmed();
    bool ok = false;
    float value = userLocale().toFloat(trimmed, &ok);
    // A hand-edited file may use the C form; the program itself writes only the user's form.
    if (!ok) value = QLocale::c().toFloat(trimmed, &ok);
    return ok && std::isfinite(value) ? value : fallback;
}

}  // namespace mainwindow
