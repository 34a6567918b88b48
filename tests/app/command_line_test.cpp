// The command line: what each form puts in the login's boxes, what ends the program at once, and
// the real program answering --help and --version with no window system to reach.
#include <gtest/gtest.h>

#include <QProcess>
#include <optional>

#include "app/command_line.h"

namespace {

using Text = std::optional<const char*>;

// One accepted command line and what it leaves for three of the login's boxes. An absent value
// means the box keeps its design text, while "" means the box is emptied; the two must not be
// mixed up when a row is added.
struct Case {
    std::vector<const char*> arguments;
    Text database, userName, schemaObject;
};

// Gives the expected value the same type as the parsed default, so that the two compare directly.
// An absent value stays absent and "" becomes a present, empty QString, which is not equal to an
// absent one.
std::optional<QString> text(Text value) {
    if (!value) return std::nullopt;
    return QString::fromUtf8(*value);
}

// A file path, a file: address or a bare name brings the schema "main" with it unless --schema is
// given, even as an empty text. A service, a key=value string or a server address instead empties
// the user's box, unless --user fills it, and leaves the schema alone. With no database nothing is
// derived: "--user bob" sets the user and nothing else.
const Case kCases[] = {
    {{}, {}, {}, {}},
    {{"/data/sales.db"}, "/data/sales.db", {}, "main"},
    {{"./x.sqlite"}, "./x.sqlite", {}, "main"},
    {{"file:/data/sales.db?mode=ro"}, "file:/data/sales.db?mode=ro", {}, "main"},
    {{"sales"}, "sales", {}, "main"},
    {{"--schema", "emp", "/data/sales.db"}, "/data/sales.db", {}, "emp"},
    {{"--schema=", "/data/sales.db"}, "/data/sales.db", {}, ""},
    {{"service=sales"}, "service=sales", "", {}},
    {{"host=db1 dbname=sales"}, "host=db1 dbname=sales", "", {}},
    {{"postgresql://alice@db1/sales"}, "postgresql://alice@db1/sales", "", {}},
    {{"mariadb://db1/sales"}, "mariadb://db1/sales", "", {}},
    {{"--user", "bob", "service=sales"}, "service=sales", "bob", {}},
    {{"--user=bob", "--schema=public", "postgresql://db1/sales"}, "postgresql://db1/sales", "bob", "public"},
    {{"--user", "bob"}, {}, "bob", {}},
    {{"--schema", "  spaced  "}, {}, {}, "  spaced  "},
    {{"--", "--odd.db"}, "--odd.db", {}, "main"},
    {{"/home/u/Ärger 2024.db"}, "/home/u/Ärger 2024.db", {}, "main"},
};

// Puts the program's name first, as in a real argument list, so the rows hold just what the user
// types. The texts are read as UTF-8, which the row with the umlaut depends on.
QStringList argumentsOf(const std::vector<const char*>& arguments) {
    QStringList list{QStringLiteral("kestrivane")};
    for (const char* argument : arguments) list << QString::fromUtf8(argument);
    return list;
}

TEST(CommandLine, EachFormFillsInItsBoxesAndLeavesTheOthersAtTheirDesignTexts) {
    for (const Case& c : kCases) {
        const QStringList arguments = argumentsOf(c.arguments);
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const app::CommandLine line = app::readCommandLine(arguments);
        EXPECT_TRUE(line.run);
        EXPECT_EQ(line.exitCode, 0);
        EXPECT_TRUE(line.output.isEmpty() && line.errorOutput.isEmpty()) << line.errorOutput.toStdString();
        EXPECT_EQ(line.defaults.database, text(c.database));
        EXPECT_EQ(line.defaults.userName, text(c.userName));
        EXPECT_EQ(line.defaults.schemaObject, text(c.schemaObject));
    }
}

struct Ending {
    std::vector<const char*> arguments;
    int exitCode;
    const char* output;  // standard output holds it; empty: standard output stays empty
    const char* error;   // standard error holds it; empty: standard error stays empty
};

// An error outranks a request for help: "--help --bogus" ends with 2 and leaves standard output
// empty. A request for the version outranks a database, so "-v sales.db" ends with 0 and opens
// nothing.
const Ending kEndings[] = {
    {{"--help"}, 0, "Usage: ", ""},
    {{"-h"}, 0, "There is no password option", ""},
    {{"--help", "--bogus"}, 2, "", "Unknown option 'bogus'"},
    {{"--version"}, 0, "kestrivane 1.0.0\n", ""},
    {{"-v", "sales.db"}, 0, "kestrivane 1.0.0\n", ""},
    {{"--password", "secret"}, 2, "", "kestrivane: Unknown option 'password'."},
    {{"-p"}, 2, "", "Unknown option 'p'"},
    {{"--user"}, 2, "", "Missing value after '--user'"},
    {{"--schema"}, 2, "", "Missing value after '--schema'"},
    {{"a.db", "b.db"}, 2, "", "only one DATABASE can be given, not 2: a.db, b.db"},
};

TEST(CommandLine, HelpVersionAndBadOptionsEndTheProgramWithTheirTexts) {
    for (const Ending& e : kEndings) {
        const QStringList arguments = argumentsOf(e.arguments);
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const app::CommandLine line = app::readCommandLine(arguments);
        EXPECT_FALSE(line.run);
        EXPECT_EQ(line.exitCode, e.exitCode);
        // An empty expectation needs its own branch, because every text contains the empty text
        // and the first check would then pass whatever was written.
        const auto check = [](const QString& written, const char* expected) {
            if (*expected) {
                EXPECT_TRUE(written.contains(QString::fromUtf8(expected))) << written.toStdString();
            } else {
                EXPECT_TRUE(written.isEmpty()) << written.toStdString();
            }
        };
        check(line.output, e.output);
        check(line.errorOutput, e.error);
        // A bad option is followed by the usage, so the user sees what would have been right.
        if (e.exitCode == 2) {
            EXPECT_TRUE(line.errorOutput.contains("Usage: ")) << line.errorOutput.toStdString();
        }
    }
}

// The program itself, where no window system can be reached: asking for one would abort it.
TEST(CommandLine, TheProgramAnswersWithoutADisplayAndWithItsExitCodes) {
    struct Run {
        QStringList arguments;
        int exitCode;
        const char* output;
        const char* error;
    };
    const Run runs[] = {
        {{"--help"}, 0, "--schema <OBJECT>", ""},
        {{"--version"}, 0, "kestrivane 1.0.0\n", ""},
        {{"--bogus", "x.db"}, 2, "", "Unknown option 'bogus'"},
        {{"x.db", "y.db"}, 2, "", "only one DATABASE"},
    };
    // The child inherits the rest of the test's environment, such as its library paths, and loses
    // just the variables that lead to a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
        environment.remove(QString::fromLatin1(name));
    // This replaces any platform the test run itself was started with, such as offscreen. With xcb
    // forced and no display, creating a GUI application would abort, so a normal exit shows that
    // the answer came before that.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const Run& r : runs) {
        SCOPED_TRACE(r.arguments.join(' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KV_PROGRAM), r.arguments);
        // This is also false when the program could not be started, so a wrong path ends the test
        // here and not in the comparisons below.
        ASSERT_TRUE(program.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), r.exitCode) << err.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(r.output))) << out.toStdString();
        if (*r.error) {
            EXPECT_TRUE(err.contains(QString::fromUtf8(r.error))) << err.toStdString();
        } else {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        }
    }
}

}  // namespace
