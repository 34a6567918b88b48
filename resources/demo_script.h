// The SQL script of the demo database "kolva", built into the program.
#pragma once

#include <string_view>

namespace resources {

std::string_view kolvaScript();

}  // namespace resources
