// Message and input boxes. The program asks through dialogs(); tests install a scripted one.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_title.h"

namespace platform {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A modal box with the prompt, only an OK button, and the title (the application title when empty).
    virtual void messageBox(const std::string& prompt, const std::string& title = {}) = 0;
    // A modal box with prompt, title and default answer; Cancel gives the empty text.
    virtual std::string inputBox(const std::string& prompt, const std::string& title,
                                 const std::string& defaultAnswer) = 0;
};

// The boxes in use: QMessageBox and QInputDialog unless something else was installed.
Dialogs& dialogs();
// The QMessageBox and QInputDialog ones, for putting back (and for tests of the real boxes).
std::shared_ptr<Dialogs> qtDialogs();
void installDialogs(std::shared_ptr<Dialogs> replacement);

// Records every box and answers input boxes from a script, so tests never block.
class ScriptedDialogs : public Dialogs {
  public:
    struct Shown {
        enum class Kind { Message, Input } kind;
        std::string prompt;
        std::string title;  // as it would appear: the application title when none was given
        std::string defaultAnswer;
    };

    void messageBox(const std::string& prompt, const std::string& title = {}) override;
    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultAnswer) override;

    // Answers for the next input boxes, in order; with none left an input box is cancelled.
    void answer(std::string text) { answers_.push_back(std::move(text)); }
    void cancelNext() { answers_.push_back({}); }

    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<std::string> messages() const;  // prompts of the message boxes, in order
    void clear() { shown_.clear(); }

  private:
    std::vector<Shown> shown_;
    std::deque<std::string> answers_;
};

}  // namespace platform
