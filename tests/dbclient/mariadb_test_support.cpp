/*
 * Gives the MariaDB tests a sign-in through the backend and a raw client connection to check its
 * work against. Both take address and credentials from the shared fixture. A scratch database owns
 * one such connection and creates and drops itself over it, and tests borrow the same connection
 * for their own SQL.
 */
#include "tests/dbclient/mariadb_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dbclient/mariadb/mariadb_connect.h"
#include "tests/support/mariadb_fixture.h"

namespace mariadbtest {

std::shared_ptr<dbclient::DbDatabase> openKolva() {
    const auto& f = testsupport::mariadbFixture();
    int code = -1;
    return dbclient::mariadb::open(f.uri(), {f.user, f.password}, code);
}

OtherUser::OtherUser(bool superuser) : conn_(mysql_init(nullptr)) {
    const auto& f = testsupport::mariadbFixture();
    mysql_optionsv(conn_.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The multi-statement flag is what lets exec send several statements in one call.
    if (!mysql_real_connect(conn_.get(), f.host.c_str(), superuser ? f.superuser.c_str() : f.user.c_str(),
                            superuser ? f.superPassword.c_str() : f.password.c_str(), f.dbname.c_str(),
                            static_cast<unsigned int>(f.port), nullptr, CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error(std::string("cannot connect as another user: ") + mysql_error(conn_.get()));
}

void OtherUser::exec(const std::string& sql) const {
    MYSQL* conn = conn_.get();
    int status = mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size()));
    // Each statement's result is stored and freed before the next is asked for, or the connection
    // would be out of sync. mysql_next_result gives 0 for another result, -1 at the end and a
    // positive number on error, so a failing second statement throws on the next pass.
    for (;;) {
        if (status != 0) throw std::runtime_error("set-up SQL failed: " + sql + ": " + mysql_error(conn));
        if (MYSQL_RES* result = mysql_store_result(conn)) mysql_free_result(result);
        status = mysql_next_result(conn);
        if (status == -1) return;
    }
}

std::string OtherUser::scalar(const std::string& sql) const {
    MYSQL* conn = conn_.get();
    if (mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error("query failed: " + sql + ": " + mysql_error(conn));
    const dbclient::mariadb::ResultPtr result(mysql_store_result(conn));
    if (!result) throw std::runtime_error("no rows from: " + sql);
    const MYSQL_ROW row = mysql_fetch_row(result.get());
    if (!row) return "<none>";
    if (!row[0]) return "<null>";
    return std::string(row[0], mysql_fetch_lengths(result.get())[0]);
}

ScratchDatabase::ScratchDatabase(const std::string& name) : name_(name) {
    other_.exec("DROP DATABASE IF EXISTS " + name_);
    other_.exec("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
}

ScratchDatabase::~ScratchDatabase() {
    try {
        // A destructor that lets an exception out ends the process, so a failed drop becomes a
        // test failure instead.
        other_.exec("DROP DATABASE IF EXISTS " + name_);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

}  // namespace mariadbtest
