// The program's message box: the prompt wrapped at words and never cut, selectable, copied whole.
#pragma once

#include <QMessageBox>
#include <QString>

namespace platform {

class PromptBox : public QMessageBox {
    Q_OBJECT

  public:
    PromptBox(const QString& prompt, const QString& title, QWidget* parent = nullptr);

  protected:
    // Ctrl+C copies the prompt as it was given, not the wrapped lines with the box's decorations.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString prompt_;
};

}  // namespace platform
