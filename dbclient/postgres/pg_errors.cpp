/*
 * Turns libpq results and messages into typed failures. check throws on an unsuccessful result,
 * taking its SQLSTATE through classify for the kind, and serverErrorCode later turns the same
 * SQLSTATE into a number. splitVerboseMessage works on plain message text and gets the SQLSTATE
 * out of it where there is no result to ask.
 */
#include "dbclient/postgres/pg_errors.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>

#include "dbclient/db_session.h"

namespace dbclient::postgres {

// Classes 28 and 08 are matched by their first two characters, the others by the full code, so the
// rest of class 57 stays Other. A string that is not five characters long is Other as well.
PgErrorKind classify(std::string_view sqlstate) {
    if (sqlstate.size() != 5) return PgErrorKind::Other;
    if (sqlstate.starts_with("28")) return PgErrorKind::RefusedSignIn;
    if (sqlstate.starts_with("08") || sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03")
        return PgErrorKind::ConnectionLost;
    if (sqlstate == "40001" || sqlstate == "40P01" || sqlstate == "55P03") return PgErrorKind::Conflict;
    return PgErrorKind::Other;
}

int packSqlstate(std::string_view sqlstate) {
    if (sqlstate.size() != 5) return 0;
    int packed = 0;
    // Each character takes six bits, the first one lowest. "42704" gives 4 + 2*64 + 7*4096 + 0 +
    // 4*16777216 = 67137668. A letter fits too: 'Z' - '0' is 42, below 64.
    for (int i = 0; i < 5; ++i) packed |= ((sqlstate[static_cast<std::size_t>(i)] - '0') & 0x3F) << (6 * i);
    return packed;
}

int serverErrorCode(std::string_view sqlstate) {
    // Sign-in refusals are tested first so that every code of class 28 ends in the same number
    // instead of its own packed value.
    if (classify(sqlstate) == PgErrorKind::RefusedSignIn) return kRefusedSignIn;
    const int packed = packSqlstate(sqlstate);
    // An error without a SQLSTATE still failed at the server's side of the line.
    return packed != 0 ? packed : packSqlstate("58000");
}

int PgServerFailure::serverErrorCode() const {
    return postgres::serverErrorCode(sqlstate);
}

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

bool isSqlstateChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void check(const pg_result* result, const pg_conn* conn, const std::string& what) {
    if (result) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        std::string sqlstate = state ? state : "";
        std::string text = trimmed(PQresultErrorMessage(result));
        if (text.empty()) text = PQresStatus(status);
        PgErrorKind kind = classify(sqlstate);
        // A bad connection outranks the SQLSTATE, so a caller sees ConnectionLost even when the
        // result carries some other code.
        if (conn && PQstatus(conn) == CONNECTION_BAD) kind = PgErrorKind::ConnectionLost;
        throw PgServerFailure(what + ": " + text, std::move(sqlstate), kind);
    }
    // Without a result there is no SQLSTATE field, so only the connection's message and status are
    // left to report.
    std::string text = conn ? trimmed(PQerrorMessage(conn)) : std::string();
    if (text.empty()) text = "out of memory";
    const PgErrorKind kind =
        conn && PQstatus(conn) == CONNECTION_BAD ? PgErrorKind::ConnectionLost : PgErrorKind::Other;
    throw PgServerFailure(what + ": " + text, {}, kind);
}

std::string splitVerboseMessage(const std::string& message, std::string& text) {
    std::string sqlstate;
    std::string out;
    std::size_t pos = 0;
    while (pos < message.size()) {
        std::size_t end = message.find('\n', pos);
        if (end == std::string::npos) end = message.size();
        std::string line = message.substr(pos, end - pos);
        pos = end + 1;
        if (line.starts_with("LOCATION:  ")) continue;
        // "FATAL:  28P01:  password authentication failed ...": the severity, then the code.
        const std::size_t colon = line.find(":  ");
        // The bound lets colon + 8 equal the line's length: compare accepts that position and
        // simply finds no colon there.
        if (colon != std::string::npos && colon + 8 <= line.size()) {
            const std::string code = line.substr(colon + 3, 5);
            if (line.compare(colon + 8, 1, ":") == 0 &&
                std::all_of(code.begin(), code.end(), isSqlstateChar)) {
                // The first code found is the one returned, though codes are cut out of later
                // lines as well.
                if (sqlstate.empty()) sqlstate = code;
                std::size_t rest = colon + 9;
                while (rest < line.size() && line[rest] == ' ') ++rest;
                // In "FATAL:  28P01:  password ..." the colon is at 5, the code at 8 to 12 and its
                // own colon at 13, which leaves "FATAL:  password ...".
                line = line.substr(0, colon + 3) + line.substr(rest);
            }
        }
        if (!out.empty()) out += '\n';
        out += line;
    }
    text = trimmed(out);
    return sqlstate;
}

}  // namespace dbclient::postgres
