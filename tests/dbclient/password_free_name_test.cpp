// A database name kept for later loses its password, and nothing else.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "dbclient/password_free_name.h"

namespace {

struct Case {
    const char* given;
    const char* kept;
};

TEST(PasswordFreeName, LeavesOutThePasswordAndKeepsTheRest) {
    const Case cases[] = {
        {"postgresql://kolva:s3cret@db1:5432/sales", "postgresql://kolva@db1:5432/sales"},
        {"postgres://kolva:p%40ss@db1,db2:5433/sales?sslmode=require",
         "postgres://kolva@db1,db2:5433/sales?sslmode=require"},
        {"postgresql://kolva:a@b@db1/sales", "postgresql://kolva@db1/sales"},
        {"postgresql://db1/sales?user=kolva&password=s3cret&sslmode=verify-full",
         "postgresql://db1/sales?user=kolva&sslmode=verify-full"},
        {"postgresql://db1/sales?password=s3cret", "postgresql://db1/sales"},
        {"postgresql://kolva@db1/sales", "postgresql://kolva@db1/sales"},
        {"mariadb://kolva:s3cret@127.0.0.1:3306/kolva", "mariadb://kolva@127.0.0.1:3306/kolva"},
        {"mysql://kolva:s3cret@localhost", "mysql://kolva@localhost"},
        {"host=db1 password=s3cret dbname=sales", "host=db1 dbname=sales"},
        {"password = 's3 cr\\'et' host=db1", "host=db1"},
        {"host=db1 dbname=sales PASSWORD=s3cret", "host=db1 dbname=sales"},
        {"service=sales", "service=sales"},
        {"/home/kolva/password=s3cret.db", "/home/kolva/password=s3cret.db"},
        {"file:staff.db?mode=ro", "file:staff.db?mode=ro"},
        {"kolva", "kolva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(dbclient::passwordFreeName(c.given), c.kept);
    }
}

// libpq itself reads no password from what is kept, where it read one from what was given.
TEST(PasswordFreeName, LibpqFindsNoPasswordInWhatIsKept) {
    const char* const names[] = {
        "postgresql://kolva:s3cret@db1:5432/sales",
        "postgresql://db1/sales?user=kolva&password=s3cret",
        "host=db1 password=s3cret dbname=sales",
        "password='s3 cret' host=db1",
    };
    const auto passwordOf = [](const std::string& text) {
        char* error = nullptr;
        std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
            PQconninfoParse(text.c_str(), &error), &PQconninfoFree);
        if (error) PQfreemem(error);
        if (!options) return std::string("<unparsable>");
        for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
            if (std::string(o->keyword) == "password" && o->val) return std::string(o->val);
        return std::string();
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(passwordOf(name).empty()) << "the case names a password";
        EXPECT_EQ(passwordOf(dbclient::passwordFreeName(name)), "");
    }
}

}  // namespace
