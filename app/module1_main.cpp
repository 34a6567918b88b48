#include "app/module1_main.h"

namespace Module1 {

bool Main() { return false; }

}  // namespace Module1
