// The user's MariaDB option files (~/.my.cnf) supply what the login leaves unsaid; what was typed wins.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/value.h"
#include "failure/failure.h"
#include "tests/support/server_fixture.h"

namespace {

using testsupport::mariadbFixture;

// Points HOME at an empty temporary directory for the length of each test, so that the library
// finds the file written here and not that of whoever runs the tests. The environment belongs to
// the whole process, so TearDown has to put the old value back.
class OptionFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        if (home) oldHome_ = home;
        setenv("HOME", dir_.path().toUtf8().constData(), 1);
    }
    void TearDown() override {
        if (oldHome_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome_.c_str(), 1);
    }
    // Truncates, so each call replaces the file before it and a test can try several contents in
    // turn.
    void writeMyCnf(const std::string& text) {
        QFile file(dir_.path() + "/.my.cnf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.c_str());
        file.close();
        // The library, as the mariadb client, passes over a file that everybody may write.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Who the server signed us in as; throws Failure when it refused.
    std::string signIn(const std::string& user, const std::string& password) {
        int code = 0;
        // Empty strings count as not typed, which leaves room for the option file to fill them in.
        const auto db = dbclient::mariadb::open(mariadbFixture().uri(), {user, password}, code);
        const auto rs =
            db->OpenRecordSet("select * from (select substring_index(current_user(), '@', 1) u) s", 0);
        return dbclient::toText(rs->row(0).at(0));
    }

    QTemporaryDir dir_;
    std::string oldHome_;
};

TEST_F(OptionFilesTest, ClientGroupsSupplyUserAndPassword) {
    const auto& f = mariadbFixture();
    // Only one group is in the file at a time, so each has to supply the sign-in by itself.
    for (const char* group : {"client", "client-server", "client-mariadb", "kestrivane"}) {
        SCOPED_TRACE(group);
        writeMyCnf(std::string("[") + group + "]\nuser=" + f.user + "\npassword=" + f.password + "\n");
        EXPECT_EQ(signIn("", ""), f.user);
    }
}

TEST_F(OptionFilesTest, WhatWasTypedWins) {
    const auto& f = mariadbFixture();
    // The file's password is wrong on purpose: signing in can only succeed with the typed one,
    // while the user, left empty, still comes from the file.
    writeMyCnf("[client]\nuser=" + f.user + "\npassword=not-" + f.password + "\n");
    EXPECT_EQ(signIn("", f.password), f.user) << "the typed password over the file's";
    writeMyCnf("[client]\nuser=" + f.user + "\npassword=" + f.password + "\n");
    EXPECT_THROW(signIn("", "not-" + f.password), Failure)
        << "a wrong typed password is not mended by the file";
    EXPECT_THROW(signIn("nobody_" + f.user, ""), Failure) << "nor another typed user";
}

TEST_F(OptionFilesTest, WithoutAFileNothingIsSupplied) {
    // HOME is still an empty directory here, so neither a user nor a password is found and the
    // server refuses.
    EXPECT_THROW(signIn("", ""), Failure);
}

}  // namespace
