// What the command line puts in the login dialog's boxes in place of their design texts.
#pragma once

#include <QString>
#include <optional>

namespace login {

struct LoginDefaults {
    std::optional<QString> database;
    std::optional<QString> userName;
    std::optional<QString> schemaObject;
};

}  // namespace login
