// The plain words of progress texts, made from what the component is given.
#pragma once

#include <string>

namespace dbclient::threaded {

// "public.emp" for select * from "public"."emp": the name as a user reads it.
std::string tableOfQuery(const std::string& sql);

}  // namespace dbclient::threaded
