/*
 * Turns the arguments into a CommandLine that main() acts on without further parsing.
 * readCommandLine first settles the cases that end the program, in a fixed order: a parse error,
 * help, version, then more than one DATABASE. What remains goes to defaultsFrom, which fills only
 * those login fields that the user gave or that the kind of database calls for.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "dbclient/database_name.h"

namespace app {

namespace {

// Converted with fromLatin1, so the text must stay within Latin-1.
const char kDescription[] =
    "Signs in to a database, shows a schema object's metadata as a tree and its tables in an\n"
    "editable grid. The options only fill in the login dialog, which still shows and still\n"
    "needs OK.\n"
    "\n"
    "There is no password option: every user of the machine can read a program's command\n"
    "line (ps, /proc), and the shell keeps it in its history. Type the password in the\n"
    "dialog, or keep a default one in the desktop keyring with kestrivane-password.";

bool isSqlite(dbclient::DatabaseKind kind) {
    using dbclient::DatabaseKind;
    return kind == DatabaseKind::SqlitePath || kind == DatabaseKind::SqliteUri ||
           kind == DatabaseKind::SqliteBareName;
}

login::LoginDefaults defaultsFrom(const QCommandLineParser& parser, const QCommandLineOption& user,
                                  const QCommandLineOption& schema) {
    // The fields begin unset, which is not the same as empty: --user "" counts as set and leaves
    // the box empty, while no --user can leave the box its design text.
    login::LoginDefaults defaults;
    if (parser.isSet(user)) defaults.userName = parser.value(user);
    if (parser.isSet(schema)) defaults.schemaObject = parser.value(schema);
    const QStringList positional = parser.positionalArguments();
    // Without a DATABASE the demo applies, so neither substitute below is wanted.
    if (positional.isEmpty()) return defaults;

    defaults.database = positional.front();
    // The kind decides which of the two boxes gets a substitute; the tests for unset fields below
    // let an explicit --user or --schema win.
    const bool sqlite = isSqlite(dbclient::classifyDatabaseName(positional.front().toStdString()));
    // The demo's "kolva" names nothing in another file; "main" names every SQLite file's own schema.
    if (sqlite && !defaults.schemaObject) defaults.schemaObject = QStringLiteral("main");
    // The demo's user would override the user that the connection text, the service file or
    // ~/.pgpass names; an empty box leaves the choice to them.
    if (!sqlite && !defaults.userName) defaults.userName = QString();
    return defaults;
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    // Declared here rather than with addHelpOption, which would offer Qt's own options as well;
    // the window system's options are not read from this command line.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    const QCommandLineOption user(
        QStringLiteral("user"),
        QStringLiteral("The User Name box's text. Without it the box holds kolva, or "
                       "stays empty for a server DATABASE, so that the connection "
                       "text, the service file or ~/.pgpass chooses the user."),
        QStringLiteral("NAME"));
    const QCommandLineOption schema(QStringLiteral("schema"),
                                    QStringLiteral("The Schema Object box's text. Without it the box holds "
                                                   "kolva, or main for an SQLite DATABASE."),
                                    QStringLiteral("OBJECT"));
    parser.addOptions({help, version, user, schema});
    parser.addPositionalArgument(
        QStringLiteral("DATABASE"),
        QStringLiteral("The Database box's text: an SQLite file's path or file: URI, a bare name of the data "
                       "folder (~/.local/share/kestrivane), a postgresql:// URI or libpq keywords "
                       "(service=NAME), or a mariadb:// URI. Without it the box holds kolva, the demo."),
        QStringLiteral("[DATABASE]"));

    CommandLine result;
    // Fills result, which it holds by reference, and returns a copy. Exit code 2 marks a usage
    // error; help and version keep 0.
    const auto usageError = [&](const QString& message) {
        result.run = false;
        result.exitCode = 2;
        // One arg() call replaces both markers at once, so a %2 typed by the user inside message
        // stays as typed.
        result.errorOutput = QStringLiteral("kestrivane: %1\n\n%2").arg(message, parser.helpText());
        return result;
    };
    // parse() only reports errors, where process() would print and end the program itself. As it
    // comes first, an unknown option next to --help still gives the error.
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        result.run = false;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.run = false;
        result.output = QStringLiteral("kestrivane %1\n").arg(QStringLiteral(KV_VERSION));
        return result;
    }
    // For the arguments a.db b.db the message reads: only one DATABASE can be given, not 2: a.db,
    // b.db.
    if (parser.positionalArguments().size() > 1)
        return usageError(QStringLiteral("only one DATABASE can be given, not %1: %2")
                              .arg(parser.positionalArguments().size())
                              .arg(parser.positionalArguments().join(QStringLiteral(", "))));
    result.defaults = defaultsFrom(parser, user, schema);
    return result;
}

}  // namespace app
