// The one failure type of the program, and the numbers it carries.
#pragma once

#include <exception>
#include <string>

struct Failure : std::exception {
    int number = 0;
    std::string message;

    Failure(int number, std::string message) : number(number), message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

namespace failures {

// The database client component reports every failure of its own with this number.
inline constexpr int kComponent = 440;
inline constexpr int kOverflow = 6;
inline constexpr int kIndexOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kMissingObject = 91;
inline constexpr int kNoTypeName = 5;
inline constexpr int kNoWindow = 364;

Failure component(std::string message);
Failure overflow();
Failure missingObject();
Failure indexOutOfRange();
Failure typeMismatch(const std::string& what);
Failure noTypeName(int code);

}  // namespace failures
