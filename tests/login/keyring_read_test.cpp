// Reads the default password the way the login dialog does and compares it with KV_EXPECT_PASSWORD.
// Run by keyring_test.sh inside a session bus with a real keyring daemon.
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "login/default_password.h"

TEST(Keyring, TheLoginReadsWhatTheToolStored) {
    const char* expected = std::getenv("KV_EXPECT_PASSWORD");
    ASSERT_NE(expected, nullptr);
    QObject context;
    std::optional<QString> read;
    login::keyringDefaultPassword()->fetch(&context, [&](const QString& password) { read = password; });
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 20000);
    EXPECT_EQ(read->toStdString(), std::string(expected));
}
