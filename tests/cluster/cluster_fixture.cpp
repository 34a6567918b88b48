/*
 * Turns the key and value pairs of a fixture file into a Cluster and gives tests the means to
 * drive it. `read` runs once for each cluster, behind a function-local static, and the struct's
 * methods build host lists, sign in and run the node script from those values. The free functions
 * work on what `connect` leads to: `scalar` queries a database, while `edit` finds its row through
 * `rowWithKey` before writing to it.
 */
#include "tests/cluster/cluster_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "dbclient/value.h"
#include "tests/support/fixture_file.h"

namespace clustertest {

namespace {

Cluster read(const char* variable, const std::string& server, const std::string& packages) {
    auto values = testsupport::readFixtureFile(variable, server, packages);
    Cluster c;
    c.host = values["HOST"];
    // Ports count up from PORT1 and the first gap ends the list: with PORT1, PORT2 and PORT4 set,
    // two are kept.
    for (int n = 1; values.count("PORT" + std::to_string(n)); ++n)
        c.ports.push_back(std::atoi(values["PORT" + std::to_string(n)].c_str()));
    c.user = values["USER"];
    c.password = values["PASSWORD"];
    c.dbname = values["DBNAME"];
    c.script = values["SCRIPT"];
    c.dir = values["DIR"];
    return c;
}

}  // namespace

// Node 0 or one past the last port makes `at` throw std::out_of_range, as 0 - 1 wraps to a huge
// index.
std::string Cluster::hostList(const std::vector<int>& nodes) const {
    std::string list;
    for (const int n : nodes)
        list += (list.empty() ? "" : ",") + host + ":" +
                std::to_string(ports.at(static_cast<std::size_t>(n - 1)));
    return list;
}

void Cluster::run(const std::string& action, int node) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("bash", {QString::fromStdString(script), QString::fromStdString(action),
                           QString::fromStdString(dir), QString::number(node)});
    // Every step of the script has its own limit; this one only keeps a broken script from hanging.
    const bool finished = process.waitForFinished(120000);
    // A fatal assertion leaves only this method; the calling test carries on with its next line.
    ASSERT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << action << " " << node << ": " << process.readAll().toStdString();
}

std::shared_ptr<dbclient::DbDatabase> Cluster::connect(const std::string& databaseName) const {
    return dbclient::CreateObject("VexmarInProcServer.XVexSession")
        ->Connect(databaseName, user + "/" + password, 0);
}

const Cluster& pgReplicas() {
    static const Cluster cluster =
        read("KV_PG_REPLICAS_ENV", "PostgreSQL primary and standbys", "postgresql-15");
    return cluster;
}

const Cluster& galera() {
    static const Cluster cluster = read("KV_GALERA_ENV", "Galera cluster", "mariadb-server and galera-4");
    return cluster;
}

std::string scalar(dbclient::DbDatabase& database, const std::string& sql) {
    const auto set = database.OpenRecordSet(sql, 0);
    if (set->knownRowCount() == 0 && !set->fetchMore()) return "<none>";
    const dbclient::Value& v = set->row(0).at(0);
    if (std::holds_alternative<dbclient::Null>(v)) return "<null>";
    return dbclient::toText(v);
}

std::int64_t rowWithKey(dbclient::RecordSet& set, std::int64_t key) {
    const std::int64_t rows = set.countRows();
    for (std::int64_t r = 0; r < rows; ++r)
        if (std::get<std::int64_t>(set.row(r).at(0)) == key) return r;
    ADD_FAILURE() << "no row with key " << key;
    return -1;
}

void edit(dbclient::RecordSet& set, std::int64_t key, int column, const std::string& value) {
    set.setCurrentRecord(rowWithKey(set, key));
    set.setField(column, value);
    set.Update();
}

}  // namespace clustertest
