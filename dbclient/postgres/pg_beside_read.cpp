#include "dbclient/postgres/pg_beside_read.h"

#include <algorithm>

#include "dbclient/postgres/pg_connect_steps.h"

namespace dbclient::postgres {

namespace {

// How often a cancel is looked for while the server is silent.
constexpr int kStopCheckMs = 100;

}  // namespace

BesideRead::BesideRead(const PgConnection& live, std::vector<PgPipeline::Query> queries)
    : live_(live), queries_(std::move(queries)), connecting_(startBeside(live.raw())) {
    if (const int timeout = connectTimeout(live.raw()); timeout > 0)
        deadline_ = Clock::now() + std::chrono::seconds(timeout);
}

int BesideRead::socket() const {
    return connecting_ ? PQsocket(connecting_.get()) : -1;
}

bool BesideRead::wantsToWrite() const {
    return status_ == PGRES_POLLING_WRITING;
}

int BesideRead::waitMs() const {
    if (!deadline_) return kStopCheckMs;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, kStopCheckMs));
}

void BesideRead::step(bool ready) noexcept {
    if (!connecting_) return;
    if (live_.cancelRequested() || (deadline_ && Clock::now() >= *deadline_)) {
        giveUp();
        return;
    }
    if (!ready) return;
    status_ = PQconnectPoll(connecting_.get());
    if (status_ == PGRES_POLLING_FAILED) {
        // A server that takes no second session (a connection limit, say): the first reads it all.
        giveUp();
        return;
    }
    if (status_ != PGRES_POLLING_OK) return;
    try {
        session_ = live_.adoptBeside(std::move(connecting_));
        pipeline_ = std::make_unique<PgPipeline>(*session_, std::move(queries_));
    } catch (...) {
        // Unsent, the queries go to the first session after all.
        pipeline_.reset();
        session_.reset();
    }
}

}  // namespace dbclient::postgres
