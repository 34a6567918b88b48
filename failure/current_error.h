// The current error: number and text of the most recent failure, and the two failure modes.
#pragma once

#include <string>
#include <utility>

#include "failure/failure.h"

class CurrentError {
  public:
    static int number() { return state().number; }
    static const std::string& text() { return state().text; }
    static void set(const Failure& failure) {
        state().number = failure.number;
        state().text = failure.message;
    }
    static void clear() {
        state().number = 0;
        state().text.clear();
    }

  private:
    struct State {
        int number = 0;
        std::string text;
    };
    static State& state();
};

// Skip-on-failure mode: a failing step is recorded as current and skipped; a condition whose
// evaluation fails counts as met. Entering the mode clears the current error.
class SkipOnFailure {
  public:
    SkipOnFailure() { CurrentError::clear(); }

    template <class Step>
    void step(Step&& body) {
        try {
            std::forward<Step>(body)();
        } catch (const Failure& failure) {
            CurrentError::set(failure);
        }
    }

    template <class Condition>
    bool condition(Condition&& test) {
        try {
            return static_cast<bool>(std::forward<Condition>(test)());
        } catch (const Failure& failure) {
            CurrentError::set(failure);
            return true;
        }
    }
};

// Handler mode: a failure skips the rest of the body and runs the handler with the current error
// set. A failure raised inside the handler passes to the caller.
template <class Body, class Handler>
void withHandler(Body&& body, Handler&& handler) {
    CurrentError::clear();
    try {
        std::forward<Body>(body)();
    } catch (const Failure& failure) {
        CurrentError::set(failure);
        std::forward<Handler>(handler)();
    }
}
