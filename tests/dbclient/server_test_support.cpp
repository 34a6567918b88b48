/*
 * Gives tests of the server backends a direct way into the fixture's server: libpq and Connector/C
 * connections that run set-up SQL and read back single values, beside the session opened through
 * the backend itself. Connecting or running SQL reports failure by exception, so a broken set-up
 * stops the test; only the clean-up in Scratch's destructor turns the exception into a recorded
 * test failure. PoolerCrowd works by side effect, leaving the pooler with several server sessions.
 * The metadata readers look attributes up by position until the name matches, then check whether
 * they got a plain value or a nested object.
 */
#include "tests/dbclient/server_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/postgres/pg_connect.h"
#include "tests/support/server_fixture.h"

namespace servertest {

namespace {

// The ordinary user connects to serverPort, not to the port PoolerCrowd uses, so session settings
// such as the SET in OtherUser's constructor hold for later statements.
dbclient::postgres::PgConnPtr pgConnection(bool superuser) {
    const auto& f = testsupport::pgFixture();
    const std::string conninfo = superuser ? f.superuserConninfo()
                                           : "host=" + f.host + " port=" + std::to_string(f.serverPort) +
                                                 " user=" + f.user + " password=" + f.password +
                                                 " dbname=" + f.dbname;
    // The handle is owned before the status check, so the throw below also closes a failed
    // connection. The error text is copied into the exception first.
    dbclient::postgres::PgConnPtr conn(PQconnectdb(conninfo.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect as another user: ") +
                                 PQerrorMessage(conn.get()));
    return conn;
}

dbclient::mariadb::ConnPtr mariadbConnection(bool superuser) {
    const auto& f = testsupport::mariadbFixture();
    dbclient::mariadb::ConnPtr conn(mysql_init(nullptr));
    // The character set has to be chosen after mysql_init and before mysql_real_connect, which
    // applies it during the handshake.
    mysql_optionsv(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Without CLIENT_MULTI_STATEMENTS the server would reject the second statement of a string
    // given to exec.
    if (!mysql_real_connect(conn.get(), f.host.c_str(), superuser ? f.superuser.c_str() : f.user.c_str(),
                            superuser ? f.superPassword.c_str() : f.password.c_str(), f.dbname.c_str(),
                            static_cast<unsigned int>(f.port), nullptr, CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error(std::string("cannot connect as another user: ") + mysql_error(conn.get()));
    return conn;
}

}  // namespace

std::shared_ptr<dbclient::DbDatabase> openKolva(Server server) {
    int code = -1;
    if (server == Server::PostgreSQL) {
        const auto& f = testsupport::pgFixture();
        return dbclient::postgres::open(f.uri(), {f.user, f.password}, code);
    }
    const auto& f = testsupport::mariadbFixture();
    return dbclient::mariadb::open(f.uri(), {f.user, f.password}, code);
}

OtherUser::OtherUser(Server server, bool superuser) {
    if (server == Server::PostgreSQL) {
        pg_ = pgConnection(superuser);
        // At this level the server sends no notices, which DROP SCHEMA IF EXISTS would otherwise
        // cause and libpq prints to stderr.
        exec("SET client_min_messages = warning");
    } else {
        mariadb_ = mariadbConnection(superuser);
    }
}

void OtherUser::exec(const std::string& sql) const {
    if (pg_) {
        dbclient::postgres::PgResultPtr result(PQexec(pg_.get(), sql.c_str()));
        const auto status = PQresultStatus(result.get());
        // Rows are accepted too, so set-up can call functions through SELECT. An empty string
        // yields neither status and throws.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error("set-up SQL failed: " + sql + ": " + PQresultErrorMessage(result.get()));
        return;
    }
    MYSQL* conn = mariadb_.get();
    int status = mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size()));
    // Each result must be taken before the connection accepts another command. For "INSERT ...;
    // SELECT ..." the first pass finds no rows and mysql_next_result gives 0, the second frees the
    // rows and gets -1, the end. A positive status means a later statement failed, and the next
    // pass throws.
    for (;;) {
        if (status != 0) throw std::runtime_error("set-up SQL failed: " + sql + ": " + mysql_error(conn));
        if (MYSQL_RES* result = mysql_store_result(conn)) mysql_free_result(result);
        status = mysql_next_result(conn);
        if (status == -1) return;
    }
}

std::string OtherUser::scalar(const std::string& sql) const {
    if (pg_) {
        dbclient::postgres::PgResultPtr result(PQexec(pg_.get(), sql.c_str()));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error("query failed: " + sql + ": " + PQresultErrorMessage(result.get()));
        // The row count comes first because row 0 does not exist in an empty result.
        if (PQntuples(result.get()) == 0) return "<none>";
        if (PQgetisnull(result.get(), 0, 0)) return "<null>";
        return PQgetvalue(result.get(), 0, 0);
    }
    MYSQL* conn = mariadb_.get();
    // Pass a single statement: just the first result is read here, and one left pending would
    // block the next command.
    if (mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error("query failed: " + sql + ": " + mysql_error(conn));
    const dbclient::mariadb::ResultPtr result(mysql_store_result(conn));
    if (!result) throw std::runtime_error("no rows from: " + sql);
    const MYSQL_ROW row = mysql_fetch_row(result.get());
    if (!row) return "<none>";
    if (!row[0]) return "<null>";
    // The length comes from the client library, so a value with zero bytes inside is returned
    // whole.
    return std::string(row[0], mysql_fetch_lengths(result.get())[0]);
}

// The name goes into the SQL unquoted, so it must be a plain identifier. Dropping first clears
// what an aborted run left behind, which would make CREATE fail.
Scratch::Scratch(Server server, const std::string& name) : server_(server), name_(name), other_(server) {
    if (server_ == Server::PostgreSQL) {
        other_.exec("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
        other_.exec("CREATE SCHEMA " + name_);
    } else {
        other_.exec("DROP DATABASE IF EXISTS " + name_);
        other_.exec("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
    }
}

Scratch::~Scratch() {
    // An exception leaving a destructor would end the test program. The connection is still open
    // here, since members are destroyed after this body.
    try {
        other_.exec(server_ == Server::PostgreSQL ? "DROP SCHEMA IF EXISTS " + name_ + " CASCADE"
                                                  : "DROP DATABASE IF EXISTS " + name_);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

PoolerCrowd::PoolerCrowd(int clients) {
    const auto& f = testsupport::pgFixture();
    if (f.poolMode.empty()) return;
    const std::string conninfo = "host=" + f.host + " port=" + std::to_string(f.port) + " user=" + f.user +
                                 " password=" + f.password + " dbname=" + f.dbname;
    const auto run = [](PGconn* conn, const char* sql) {
        dbclient::postgres::PgResultPtr result(PQexec(conn, sql));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK &&
            PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string("a client of the pooler failed: ") + PQerrorMessage(conn));
    };
    // All in a transaction at once, so each holds a server session of its own.
    for (int i = 0; i < clients; ++i) {
        // The vector owns the connection before it is checked, so a throw closes this one and
        // those opened earlier.
        clients_.emplace_back(PQconnectdb(conninfo.c_str()));
        if (PQstatus(clients_.back().get()) != CONNECTION_OK)
            throw std::runtime_error(std::string("cannot connect to the pooler: ") +
                                     PQerrorMessage(clients_.back().get()));
        run(clients_.back().get(), "BEGIN");
        run(clients_.back().get(), "SELECT pg_catalog.pg_backend_pid()");
    }
    // Committing ends the transactions together, while the clients stay connected until this
    // object is destroyed.
    for (const auto& client : clients_) run(client.get(), "COMMIT");
}

dbclient::AttributeValue attribute(const dbclient::MetadataObject& object, const std::string& name) {
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto a = object.Attribute(i);
        if (a->Name() == name) return a->Value();
    }
    // The failure is recorded before the throw, so the test fails even if a caller catches the
    // exception.
    ADD_FAILURE() << "no attribute " << name;
    throw std::runtime_error("no attribute " + name);
}

dbclient::Value value(const dbclient::MetadataObject& object, const std::string& name) {
    const auto v = attribute(object, name);
    if (!std::holds_alternative<dbclient::Value>(v)) throw std::runtime_error(name + " is an object");
    return std::get<dbclient::Value>(v);
}

std::shared_ptr<dbclient::MetadataObject> child(const dbclient::MetadataObject& object,
                                                const std::string& name) {
    const auto v = attribute(object, name);
    if (!std::holds_alternative<std::shared_ptr<dbclient::MetadataObject>>(v))
        throw std::runtime_error(name + " is not an object");
    return std::get<std::shared_ptr<dbclient::MetadataObject>>(v);
}

std::string textOf(const dbclient::MetadataObject& object, const std::string& name) {
    const dbclient::Value v = value(object, name);
    // The same marker as OtherUser::scalar, so a test can compare both texts directly.
    return dbclient::isNull(v) ? "<null>" : dbclient::toText(v);
}

std::vector<std::string> attributeNames(const dbclient::MetadataObject& object) {
    std::vector<std::string> names;
    for (int i = 0; i < object.AttributeCount(); ++i) names.push_back(object.Attribute(i)->Name());
    return names;
}

void walk(const dbclient::MetadataObject& object, const std::string& path, int depth,
          std::vector<std::string>& out) {
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto a = object.Attribute(i);
        if (a->IsMetadataObject()) {
            const auto nested = std::get<std::shared_ptr<dbclient::MetadataObject>>(a->Value());
            out.push_back(path + a->Name() + " (" + std::to_string(nested->TypeCode()) + ")");
            // depth counts the current level. With depth 2 and an empty path, a table gives
            // "ColumnList (code)" and then "ColumnList/id (code)", but nothing below id.
            if (depth > 1) walk(*nested, path + a->Name() + "/", depth - 1, out);
        } else {
            out.push_back(path + a->Name() + " = " + dbclient::toText(std::get<dbclient::Value>(a->Value())));
        }
    }
}

}  // namespace servertest
