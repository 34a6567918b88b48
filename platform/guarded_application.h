// The application object: nothing thrown while an event is handled (a paint, a model call, a
// slot) goes on into Qt's event loop; it becomes the program's failure message, and the program
// goes on.
#pragma once

#include <QApplication>
#include <string>

namespace platform {

class GuardedApplication : public QApplication {
  public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    // Shown once the event that failed has unwound; failures while it waits join it, so a paint
    // that fails for every cell shows one box.
    void showLater(const std::string& message);

    bool showing_ = false;
};

}  // namespace platform
