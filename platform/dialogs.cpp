/*
 * Keeps one replaceable Dialogs object behind dialogs(): the Qt boxes at first, or whatever
 * installDialogs puts there. The scripted version shows nothing; it records each request and takes
 * input answers from a queue.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>

#include "platform/message_box.h"

namespace platform {

namespace {

QString titleOrDefault(const std::string& title) {
    return QString::fromStdString(title.empty() ? std::string(kApplicationTitle) : title);
}

class QtDialogs : public Dialogs {
  public:
    void messageBox(const std::string& prompt, const std::string& title) override {
        // With no active window the parent is null and the box stands on its own.
        PromptBox box(QString::fromStdString(prompt), titleOrDefault(title), QApplication::activeWindow());
        box.exec();
    }

    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultAnswer) override {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), titleOrDefault(title),
                                                   QString::fromStdString(prompt), QLineEdit::Normal,
                                                   QString::fromStdString(defaultAnswer), &ok);
        // Cancel and an empty answer confirmed with OK look the same to the caller.
        return ok ? text.toStdString() : std::string();
    }
};

std::shared_ptr<Dialogs>& current() {
    static std::shared_ptr<Dialogs> instance = std::make_shared<QtDialogs>();
    return instance;
}

}  // namespace

std::shared_ptr<Dialogs> qtDialogs() {
    return std::make_shared<QtDialogs>();
}

Dialogs& dialogs() {
    return *current();
}

// The replacement must not be null, since dialogs() dereferences it unchecked. A reference
// obtained earlier from dialogs() is valid only while someone still owns the old object.
void installDialogs(std::shared_ptr<Dialogs> replacement) {
    current() = std::move(replacement);
}

void ScriptedDialogs::messageBox(const std::string& prompt, const std::string& title) {
    shown_.push_back({Shown::Kind::Message, prompt, title.empty() ? kApplicationTitle : title, {}});
}

std::string ScriptedDialogs::inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultAnswer) {
    // Recorded before the queue is looked at, so a box that ends up cancelled for want of an
    // answer still appears in shown().
    shown_.push_back({Shown::Kind::Input, prompt, title.empty() ? kApplicationTitle : title, defaultAnswer});
    if (answers_.empty()) return {};
    std::string next = std::move(answers_.front());
    answers_.pop_front();
    return next;
}

// Input boxes are skipped, so positions here can differ from those in shown().
std::vector<std::string> ScriptedDialogs::messages() const {
    std::vector<std::string> prompts;
    for (const auto& box : shown_)
        if (box.kind == Shown::Kind::Message) prompts.push_back(box.prompt);
    return prompts;
}

}  // namespace platform
