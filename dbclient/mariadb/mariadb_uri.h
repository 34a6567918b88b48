// Reading a "mariadb://" or "mysql://" database name into what Connector/C needs to connect.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dbclient::mariadb {

struct HostPort {
    std::string host;
    unsigned int port = 0;  // 0: the library's default (3306)
};

struct ConnectTarget {
    std::string host;       // the first host; empty with a socket
    unsigned int port = 0;  // 0: the library's default (3306)
    // The hosts after the first, as listed ("host1:port1,host2:port2,..."): tried in this order when
    // the ones before them cannot be reached (a cluster's nodes).
    std::vector<HostPort> moreHosts;
    std::string socket;  // a Unix socket's path, from "?socket=" or a host that is a path
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string database;  // empty: none chosen
    // Options after "?", keys with "-" read as "_", in the order of their names.
    std::map<std::string, std::string> options;

    // The server as shown to the user: host:port, or the socket's path.
    std::string label() const;
    // Every host in order as Connector/C takes a list of them ("[::1]:3306,db2:3307"); the first
    // host alone when there is no other.
    std::string hostList() const;
};

// mariadb://[user[:password]@]host[:port][,host[:port]...][/database][?option=value&...], host may be
// [IPv6] or, alone, a percent-encoded socket path ("%2Frun%2Fmysqld%2Fmysqld.sock"). Throws Failure 440
// naming what is wrong with the text (never the password).
ConnectTarget parseDatabaseUri(const std::string& uri);

}  // namespace dbclient::mariadb
