// The password signed in with never shows up in anything the program wrote or said: files in its
// settings, data, cache and temporary folders, standard output and error, and the boxes it showed
// (the driver prints each one).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/server_fixture.h"

namespace {

// The password as it might be stored: plain, as UTF-16, base64 or hexadecimal.
std::vector<QByteArray> formsOf(const std::string& secret) {
    const QByteArray plain = QByteArray::fromStdString(secret);
    const QString text = QString::fromStdString(secret);
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return {plain, utf16, plain.toBase64(), plain.toHex()};
}

TEST(Secrets, NoPasswordInFilesOutputOrBoxes) {
    const testsupport::PgFixture& pg = testsupport::pgFixture();
    ASSERT_GE(pg.password.size(), 8u) << "a password this short would match by chance";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* folder : {"config", "data", "cache", "state", "tmp", "runtime"})
        ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // libpq must get the password from the dialog alone, not from a file or variable of the tests.
    for (const char* name : {"PGPASSFILE", "PGPASSWORD", "PGSERVICEFILE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_STATE_HOME", home.filePath("state"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("TMPDIR", home.filePath("tmp"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_LOGGING_RULES", "*.debug=true");  // all that Qt would log, too

    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.start(QStringLiteral(KV_SECRET_DRIVER),
                 {QString::fromStdString(pg.uri()), QString::fromStdString(pg.user)});
    ASSERT_TRUE(driver.waitForStarted(10000));
    driver.write(QByteArray::fromStdString(pg.password + "\n"));
    driver.closeWriteChannel();
    ASSERT_TRUE(driver.waitForFinished(120000));
    const QByteArray out = driver.readAllStandardOutput();
    const QByteArray err = driver.readAllStandardError();
    const std::string said = out.toStdString();
    ASSERT_EQ(driver.exitCode(), 0) << said << err.toStdString();

    // The run really did what a user does: refused, signed in, tree, table, closed.
    EXPECT_NE(said.find("box: Login: Invalid Password, try again!"), std::string::npos) << said;
    EXPECT_NE(said.find("password authentication failed"), std::string::npos) << said;
    EXPECT_NE(said.find("after the wrong password the dialog is open"), std::string::npos) << said;
    EXPECT_NE(said.find("tree roots: 1"), std::string::npos) << said;
    EXPECT_NE(said.find("table rows shown: 18"), std::string::npos) << said;
    EXPECT_NE(said.find("main window closed"), std::string::npos) << said;

    std::vector<std::pair<QString, QByteArray>> written{{"standard output", out}, {"standard error", err}};
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        written.emplace_back(file.fileName(), file.readAll());
    }
    bool settingsWritten = false;
    for (const auto& [where, bytes] : written) {
        if (where.startsWith(home.filePath("config"))) settingsWritten = true;
        for (const std::string& secret : {pg.password, pg.password + "-wrong"})
            for (const QByteArray& form : formsOf(secret))
                EXPECT_FALSE(bytes.contains(form)) << "the password is in " << where.toStdString();
    }
    EXPECT_TRUE(settingsWritten) << "closing the main window saves its placement";
}

}  // namespace
