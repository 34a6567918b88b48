// The two failure modes every handler is written in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "failure/current_error.h"
#include "failure/failure.h"

namespace {

// Raises the failure the two modes are built to catch. Being noreturn, it may stand as the last
// statement of a lambda that returns bool, as in the test of a failing condition.
[[noreturn]] void fail(int number, const std::string& text) {
    throw Failure(number, text);
}

// Makes an error current before a mode is entered. A 0 read afterwards then shows that entering
// cleared it, and not that nothing had been set.
void leaveStaleError() {
    CurrentError::set(Failure(99, "left over from an earlier handler"));
}

TEST(SkipOnFailure, FailingStepIsSkippedAndTheNextRunsWithTheErrorCurrent) {
    leaveStaleError();
    std::vector<std::string> ran;
    SkipOnFailure skip;
    EXPECT_EQ(CurrentError::number(), 0) << "entering the mode clears the current error";
    EXPECT_EQ(CurrentError::text(), "");

    // The failure leaves the lambda at once, so its last line never runs; step catches it, and the
    // second step starts as if nothing had happened.
    skip.step([&] {
        ran.push_back("first, before the failure");
        fail(440, "could not open the database");
        ran.push_back("first, after the failure");
    });
    skip.step([&] { ran.push_back("second"); });

    EXPECT_EQ(ran, (std::vector<std::string>{"first, before the failure", "second"}));
    EXPECT_EQ(CurrentError::number(), 440);
    EXPECT_EQ(CurrentError::text(), "could not open the database");
}

// The number goes from 440 to 91 and stays there: a step that succeeds does not clear the error,
// so a handler can test it several steps later.
TEST(SkipOnFailure, CurrentErrorIsTheMostRecentFailureAndSurvivesSucceedingSteps) {
    SkipOnFailure skip;
    skip.step([] { fail(440, "first"); });
    skip.step([] { fail(91, "second"); });
    skip.step([] {});
    EXPECT_EQ(CurrentError::number(), 91);
    EXPECT_EQ(CurrentError::text(), "second");
}

TEST(SkipOnFailure, ConditionIsItsValueOrMetWhenEvaluatingItFails) {
    SkipOnFailure skip;
    EXPECT_TRUE(skip.condition([] { return true; }));
    EXPECT_FALSE(skip.condition([] { return false; }));
    EXPECT_EQ(CurrentError::number(), 0) << "a condition that evaluates records nothing";

    // A condition that cannot be evaluated counts as true, so the branch it guards is entered.
    // Code under this mode must expect that branch to run with the error current.
    EXPECT_TRUE(skip.condition([]() -> bool { fail(13, "Type mismatch"); }));
    EXPECT_EQ(CurrentError::number(), 13);
    EXPECT_EQ(CurrentError::text(), "Type mismatch");
}

TEST(SkipOnFailure, OnlyFailuresAreSkippedOtherExceptionsAreBugsThatPropagate) {
    SkipOnFailure skip;
    // An exception of another type passes through step and is not recorded either, which is why
    // the number is still 0 afterwards.
    EXPECT_THROW(skip.step([] { throw std::logic_error("a bug"); }), std::logic_error);
    EXPECT_EQ(CurrentError::number(), 0);
}

TEST(WithHandler, FailureSkipsTheRestOfTheBodyAndRunsTheHandlerWithTheErrorSet) {
    leaveStaleError();
    std::vector<std::string> ran;
    // Starts at a value no failure here uses, so a handler that never ran cannot pass for one that
    // saw the right number.
    int numberSeenByHandler = -1;
    std::string textSeenByHandler;
    withHandler(
        [&] {
            EXPECT_EQ(CurrentError::number(), 0) << "entering the mode clears the current error";
            ran.push_back("before");
            fail(440, "refused");
            ran.push_back("after");
        },
        [&] {
            ran.push_back("handler");
            numberSeenByHandler = CurrentError::number();
            textSeenByHandler = CurrentError::text();
        });
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "handler"}));
    EXPECT_EQ(numberSeenByHandler, 440);
    EXPECT_EQ(textSeenByHandler, "refused");
}

TEST(WithHandler, HandlerDoesNotRunWhenTheBodySucceeds) {
    leaveStaleError();
    bool handled = false;
    withHandler([] {}, [&] { handled = true; });
    EXPECT_FALSE(handled);
    EXPECT_EQ(CurrentError::number(), 0);
}

// The inner body fails with 440, which starts the inner handler; that one fails with 91. Nothing
// guards a handler within its own withHandler, so the 91 leaves the inner call, skips the line
// after it and starts the outer handler. It is still current at the end, since running a handler
// does not clear the error.
TEST(WithHandler, FailureInsideTheHandlerPassesToTheCallerWhoseHandlerSeesIt) {
    std::vector<std::string> ran;
    withHandler(
        [&] {
            withHandler([] { fail(440, "inner body"); },
                        [&] {
                            ran.push_back("inner handler");
                            fail(91, "inner handler failed");
                        });
            ran.push_back("after the inner procedure");
        },
        [&] { ran.push_back("outer handler: " + CurrentError::text()); });
    EXPECT_EQ(ran, (std::vector<std::string>{"inner handler", "outer handler: inner handler failed"}));
    EXPECT_EQ(CurrentError::number(), 91);
}

TEST(WithHandler, FailureInsideTheHandlerWithNoOuterHandlerReachesTheCaller) {
    try {
        withHandler([] { fail(440, "body"); }, [] { fail(6, "Overflow"); });
        ADD_FAILURE() << "the handler's failure was swallowed";
    } catch (const Failure& failure) {
        // What arrives is the handler's own failure, 6, and not the 440 that started the handler.
        EXPECT_EQ(failure.number, 6);
        EXPECT_EQ(failure.message, "Overflow");
    }
}

// The step catches the 440 itself, so withHandler sees a body that ended normally. The error
// nevertheless stays current after both modes are left.
TEST(FailureModes, SkipStepInsideAHandlerBodyDoesNotTriggerTheHandler) {
    bool handled = false;
    withHandler(
        [] {
            SkipOnFailure skip;
            skip.step([] { fail(440, "skipped"); });
        },
        [&] { handled = true; });
    EXPECT_FALSE(handled);
    EXPECT_EQ(CurrentError::text(), "skipped");
}

}  // namespace
