/*
 * Parses a connection URI into a ConnectTarget and formats its hosts back into text.
 * parseDatabaseUri cuts the text at its raw delimiters first and percent-decodes the pieces
 * afterwards, so an encoded delimiter stays part of the value it stands in. Each entry of the host
 * list goes through parseHost, and options are applied last, over what the part before them set.
 * Malformed text ends in a thrown failure.
 */
#include "dbclient/mariadb/mariadb_uri.h"

#include <charconv>

#include "dbclient/text_util.h"
#include "failure/failure.h"

namespace dbclient::mariadb {

namespace {

// The failure names only the part being read, never its text, so a bad escape in a password does
// not reveal it.
std::string decoded(std::string_view text, const char* part) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%2" at the end leaves high at -1 and fails below,
        // while "%2F" gives 2 * 16 + 15 = 47, a slash.
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(text[i + 2]) : -1;
        if (low < 0)
            throw failures::component(std::string("bad percent escape in the ") + part +
                                      " of the database name");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// One "host[:port]" of the authority; host may be "[IPv6]".
HostPort parseHost(std::string_view authority) {
    HostPort out;
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            throw failures::component("an IPv6 address in the database name lacks its \"]\"");
        out.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            throw failures::component("text after the IPv6 address in the database name");
        if (!after.empty()) portText = after.substr(1);
    } else {
        // Split before decoding, so an encoded colon stays in the host. An IPv6 address needs its
        // brackets, or its last group would be read as the port.
        const auto colon = authority.rfind(':');
        out.host = decoded(authority.substr(0, colon), "host");
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (!portText.empty()) {
        unsigned int port = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The end check refuses trailing text such as "3306x". Zero is refused because 0 in
        // HostPort means that no port was given; an empty port, as in "db:", leaves it at 0.
        if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
            throw failures::component("the port in the database name is not a number from 1 to 65535");
        out.port = port;
    }
    return out;
}

// A host holding a colon gets brackets, so that its own colons cannot be taken for the port's:
// "::1" with port 0 becomes "[::1]:3306".
std::string withPort(const std::string& host, unsigned int port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(port ? port : 3306);
}

}  // namespace

std::string ConnectTarget::hostList() const {
    // A single host comes back bare, without port or brackets, so the caller has to take the port
    // from the port field.
    if (moreHosts.empty()) return host;
    std::string list = withPort(host, port);
    for (const HostPort& h : moreHosts) list += "," + withPort(h.host, h.port);
    return list;
}

std::string ConnectTarget::label() const {
    if (!socket.empty()) return socket;
    return withPort(host, port);
}

ConnectTarget parseDatabaseUri(const std::string& uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos)
        throw failures::component("a MariaDB database name starts with mariadb://");
    std::string_view rest(uri);
    rest.remove_prefix(scheme + 3);
    ConnectTarget target;

    std::string_view query;
    // Options come off first, so a "/" or "@" in their values cannot be mistaken for a delimiter
    // of the parts before them.
    if (const auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    std::string_view authority = rest;
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        authority = rest.substr(0, slash);
        target.database = decoded(rest.substr(slash + 1), "database");
        // Checked after decoding, so "%2F" in the database is refused as well as a second raw
        // slash.
        if (target.database.find('/') != std::string::npos)
            throw failures::component("the database name holds a \"/\" after the database");
    }
    // The last "@" ends the user information, so a raw one in the password does no harm. Without
    // any "@" user and password stay unset, which differs from being empty.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const auto colon = userInfo.find(':');
        target.user = decoded(userInfo.substr(0, colon), "user name");
        if (colon != std::string_view::npos)
            target.password = decoded(userInfo.substr(colon + 1), "password");
    }
    std::vector<HostPort> hosts;
    for (std::size_t from = 0;;) {
        const auto comma = authority.find(',', from);
        // At the last entry comma is npos, and substr clamps the huge count to the end of the
        // text. Even an empty authority yields one entry, so front() below is valid.
        hosts.push_back(parseHost(authority.substr(from, comma - from)));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    target.host = hosts.front().host;
    target.port = hosts.front().port;
    target.moreHosts.assign(hosts.begin() + 1, hosts.end());
    for (const HostPort& h : hosts)
        if (hosts.size() > 1 && (h.host.empty() || h.host.front() == '/'))
            throw failures::component("each host of a list in the database name is a host name or address");
    // Only a percent-encoded path gets here, because a raw slash would already have ended the
    // authority.
    if (!target.host.empty() && target.host.front() == '/') {
        target.socket = target.host;
        target.host.clear();
    }

    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        std::string key = decoded(pair.substr(0, eq), "options");
        for (char& c : key)
            if (c == '-') c = '_';
        const std::string value =
            eq == std::string_view::npos ? std::string() : decoded(pair.substr(eq + 1), "options");
        // These three override what the authority gave, and a repeated key keeps its last value. A
        // key without "=" counts as having an empty value.
        if (key == "socket") {
            target.socket = value;
        } else if (key == "user") {
            target.user = value;
        } else if (key == "password") {
            target.password = value;
        } else {
            target.options[key] = value;
        }
    }
    return target;
}

}  // namespace dbclient::mariadb
