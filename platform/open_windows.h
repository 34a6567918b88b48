// The program's open windows, in the order they were opened. Forms add themselves when they are
// created; a window leaves the list when it is destroyed.
#pragma once

#include <vector>

class QWidget;

namespace platform {

class OpenWindows {
  public:
    // Adding a window that is already listed changes nothing.
    static void add(QWidget* window);
    // Takes a window off the list before it is destroyed (a form that stays alive after closing).
    static void remove(QWidget* window);
    static std::vector<QWidget*> list();
    static int count() { return static_cast<int>(list().size()); }
};

}  // namespace platform
