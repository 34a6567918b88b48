// The display names of the metadata type codes.
#pragma once

#include <string>

namespace Module1 {

// The name of type code 1 to 24; any other code fails with failures::noTypeName.
std::string MetadataTypeName(int code);

}  // namespace Module1
