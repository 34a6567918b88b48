// Queries sent on a second session that signs in while the first session reads: the sign-in moves
// on whenever the first session's pipeline waits for its server, and the queries go as soon as it
// is done, so the first session's reads are never held up by it.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_handles.h"

namespace dbclient::postgres {

class BesideRead : public Alongside {
  public:
    // Starts the sign-in; a server that cannot be reached so leaves nothing to wait for.
    BesideRead(const PgConnection& live, std::vector<PgPipeline::Query> queries);

    int socket() const override;
    bool wantsToWrite() const override;
    int waitMs() const override;
    void step(bool ready) noexcept override;

    // Whether the queries went to the second session.
    bool sent() const { return pipeline_ != nullptr; }
    // A sign-in still under way is given up.
    void giveUp() { connecting_.reset(); }
    // The session and its pipeline, once sent; the session must outlive the pipeline.
    std::shared_ptr<PgConnection> takeSession() { return std::move(session_); }
    std::unique_ptr<PgPipeline> takePipeline() { return std::move(pipeline_); }

  private:
    using Clock = std::chrono::steady_clock;

    const PgConnection& live_;
    std::vector<PgPipeline::Query> queries_;
    PgConnPtr connecting_;
    PostgresPollingStatusType status_ = PGRES_POLLING_WRITING;
    std::optional<Clock::time_point> deadline_;
    std::shared_ptr<PgConnection> session_;
    std::unique_ptr<PgPipeline> pipeline_;
};

}  // namespace dbclient::postgres
