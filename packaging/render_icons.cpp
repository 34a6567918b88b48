// Renders the program's drawing for the icon theme: render_icons DIR SIZE... makes
// DIR/NxN/apps/kestrivane.png for each size N.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "packaging/program_icon.h"

int main(int argc, char** argv) {
    // Painting into a QImage needs no window system, so no GUI application either.
    const QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: render_icons DIR SIZE...\n");
        return 2;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool number = false;
        const int size = args[i].toInt(&number);
        const QImage icon = number ? packaging::programIcon(size) : QImage();
        if (icon.isNull()) {
            std::fprintf(stderr, "render_icons: not a size: %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QString file = folder + QStringLiteral("/kestrivane.png");
        if (!QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
