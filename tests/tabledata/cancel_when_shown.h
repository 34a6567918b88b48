// Presses Cancel on the progress window once its text says what a test waits to see.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tabledatatest {

class CancelWhenShown {
  public:
    explicit CancelWhenShown(std::function<bool(const QString&)> wanted) : wanted_(std::move(wanted)) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
        timer_.start(20);
    }
    // The text the progress window showed when Cancel was pressed; empty when it never did.
    const QString& seen() const { return seen_; }

  private:
    void look() {
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown->objectName() != QLatin1String("frmProgress") || !shown->isVisible()) continue;
            const auto* label = shown->findChild<QLabel*>(QStringLiteral("lblWaitingFor"));
            if (!label || !wanted_(label->text())) continue;
            seen_ = label->text();
            timer_.stop();
            QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
            return;
        }
    }

    std::function<bool(const QString&)> wanted_;
    QTimer timer_;
    QString seen_;
};

}  // namespace tabledatatest
