// Hands the memory that threads have freed back to the system, on a thread of its own, so the
// caller goes on at once. Memory freed by short-lived helper threads otherwise stays in their malloc
// arenas, where no other thread reuses it.
#pragma once

namespace dbclient {

void releaseFreedMemorySoon();

}  // namespace dbclient
