/*
 * Runs a PostgreSQL cluster through a shell script and builds connection strings from the values
 * in its fixture.env. The first call to pgServer() starts the cluster and sets a flag on a
 * googletest environment, whose TearDown runs the stop action only if that flag is set. Superuser
 * gets its settings through pgServer(), so constructing one starts the server when needed.
 */
#include "pg_server.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace reliability {

namespace {

// The server's folder, in the run's own folder of test servers.
std::string faultsDir() {
    const char* servers = std::getenv("KV_TEST_SERVERS_DIR");
    return std::string(servers ? servers : "/tmp") + "/pgfaults";
}

class ServerEnvironment : public ::testing::Environment {
  public:
    void TearDown() override {
        if (started) PgServer::script("stop", faultsDir());
    }
    bool started = false;
};

// Registered during static initialisation, because googletest must know its environments before
// RUN_ALL_TESTS. googletest owns the object and deletes it, so nothing here may.
ServerEnvironment* const environment =
    static_cast<ServerEnvironment*>(::testing::AddGlobalTestEnvironment(new ServerEnvironment));

struct Result {
    void operator()(PGresult* r) const { PQclear(r); }
};

}  // namespace

void PgServer::script(const std::string& action, const std::string& dir) {
    const char* source = std::getenv("KV_SOURCE_DIR");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {QString::fromStdString(std::string(source ? source : ".") +
                                                                  "/tests/fixtures/pg_cluster.sh"),
                                           QString::fromStdString(action), QString::fromStdString(dir)});
    // waitForFinished is false after three minutes or if bash could not start. The channels are
    // merged, so the message carries the script's stderr too.
    if (!process.waitForFinished(180000) || process.exitCode() != 0)
        throw std::runtime_error("pg_cluster.sh " + action + " failed: " + process.readAll().toStdString());
}

std::string PgServer::conninfo(const std::string& applicationName) const {
    return "host=127.0.0.1 port=" + env.at("PORT") + " dbname=kolva application_name=" + applicationName;
}

const PgServer& pgServer() {
    // If the lambda throws, the static stays uninitialised and the next call runs the start again.
    static const PgServer server = [] {
        PgServer s;
        s.dir = faultsDir();
        PgServer::script("start", s.dir);
        // Set only after script() has returned without throwing, so a failed start is not followed
        // by a stop.
        environment->started = true;
        std::ifstream in(s.dir + "/fixture.env");
        // Splits at the first '=', so "A=b=c" gives key A and value "b=c"; a line without one is
        // skipped.
        for (std::string line; std::getline(in, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                s.env[line.substr(0, eq)] = line.substr(eq + 1);
        return s;
    }();
    return server;
}

Superuser::Superuser() {
    const PgServer& server = pgServer();
    const std::string info =
        "host=127.0.0.1 port=" + server.env.at("PORT") + " dbname=kolva user=" + server.env.at("SUPERUSER") +
        " passfile=" + server.env.at("PGPASSFILE") + " application_name=faults_superuser";
    conn_.reset(PQconnectdb(info.c_str()));
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("superuser: ") + PQerrorMessage(conn_.get()));
    exec("SET client_min_messages = warning");
}

std::string Superuser::scalar(const std::string& sql) {
    // The server may have been restarted under this connection too.
    if (PQstatus(conn_.get()) != CONNECTION_OK) PQreset(conn_.get());
    std::unique_ptr<PGresult, Result> r(PQexec(conn_.get(), sql.c_str()));
    // libpq may still report CONNECTION_OK after a restart until a query fails, so the first
    // failure reconnects and runs the statement again. A statement that is itself wrong therefore
    // runs twice before it throws.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        PQreset(conn_.get());
        r.reset(PQexec(conn_.get(), sql.c_str()));
    }
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
    // No row and a NULL value both give this text.
    if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0)) return "<null>";
    return PQgetvalue(r.get(), 0, 0);
}

void Superuser::exec(const std::string& sql) {
    if (PQstatus(conn_.get()) != CONNECTION_OK) PQreset(conn_.get());
    std::unique_ptr<PGresult, Result> r(PQexec(conn_.get(), sql.c_str()));
    const auto status = PQresultStatus(r.get());
    // TUPLES_OK counts as success because terminate() sends a SELECT through here. Unlike
    // scalar(), a failed statement is not repeated.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
}

void Superuser::terminate(const std::string& applicationName) {
    const std::string where = " FROM pg_stat_activity WHERE application_name = '" + applicationName + "'";
    // Besides catching a wrong name, this scalar() call renews a stale connection before exec(),
    // which would not retry. A failed ASSERT leaves only this function; the caller goes on.
    ASSERT_NE(scalar("SELECT count(*)" + where), "0") << "no session named " << applicationName;
    exec("SELECT pg_terminate_backend(pid)" + where);
    // Gone from the list means its farewell has been sent.
    while (scalar("SELECT count(*)" + where) != "0")
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace reliability
