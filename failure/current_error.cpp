/*
 * Holds the one process-wide error state, created on first use.
 */
#include "failure/current_error.h"

CurrentError::State& CurrentError::state() {
    static State current;
    return current;
}
