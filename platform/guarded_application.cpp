#include "platform/guarded_application.h"

#include <QTimer>
#include <exception>

#include "failure/failure.h"
#include "platform/dialogs.h"

namespace platform {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Failure& failure) {
        showLater(failure.message);
    } catch (const std::exception& error) {
        showLater(std::string("the program met an unexpected failure: ") + error.what());
    } catch (...) {
        showLater("the program met an unexpected failure");
    }
    return false;
}

void GuardedApplication::showLater(const std::string& message) {
    if (showing_) return;
    showing_ = true;
    QTimer::singleShot(0, this, [this, message] {
        dialogs().messageBox(message);
        showing_ = false;
    });
}

}  // namespace platform
