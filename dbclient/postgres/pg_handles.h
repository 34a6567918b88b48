// Owners of libpq's handles; only the PostgreSQL backend's own files include this.
#pragma once

#include <libpq-fe.h>

#include <memory>

namespace dbclient::postgres {

// PQfinish is needed even after a failed connection attempt, because libpq still allocates the
// PGconn then.
struct PgConnDeleter {
    void operator()(PGconn* conn) const noexcept { PQfinish(conn); }
};
struct PgResultDeleter {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
// Memory that libpq hands out has to go back through PQfreemem, not free, which matters on
// Windows. Taking void* lets one deleter serve every PgMemoryPtr<T>.
struct PgFreeDeleter {
    void operator()(void* memory) const noexcept { PQfreemem(memory); }
};

using PgConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultDeleter>;
using PgConninfoPtr =
    std::unique_ptr<PQconninfoOption, decltype([](PQconninfoOption* o) { PQconninfoFree(o); })>;
struct PgCancelDeleter {
    void operator()(PGcancel* cancel) const noexcept { PQfreeCancel(cancel); }
};
template <typename T>
using PgMemoryPtr = std::unique_ptr<T, PgFreeDeleter>;

}  // namespace dbclient::postgres
