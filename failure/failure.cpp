/*
 * Pairs each kind of failure with its fixed number and message; the functions return the Failure
 * and leave throwing to the caller.
 */
#include "failure/failure.h"

namespace failures {

Failure component(std::string message) {
    return Failure(kComponent, std::move(message));
}

Failure overflow() {
    return Failure(kOverflow, "Overflow");
}

Failure missingObject() {
    return Failure(kMissingObject, "Object variable not set: there is no object to read from");
}

Failure indexOutOfRange() {
    return Failure(kIndexOutOfRange, "Subscript out of range");
}

Failure typeMismatch(const std::string& what) {
    return Failure(kTypeMismatch, "Type mismatch: " + what);
}

Failure noTypeName(int code) {
    // The type code goes into the message only; the number stays kNoTypeName.
    return Failure(kNoTypeName, "Invalid procedure call: no type name for type code " + std::to_string(code));
}

}  // namespace failures
