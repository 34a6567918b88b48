/*
 * Brings the main window up over a database and takes it down again, keeping the shared Module1
 * state in step with it. signIn has to come first, because openTable uses both the dialogs and the
 * window it stores.
 */
#include "tests/tabledata/signed_in_window.h"

#include <QAction>
#include <QTreeView>

#include "state/shared_state.h"
#include "tabledata/connect_commands.h"

namespace edittest {

void SignedInWindow::signIn(std::shared_ptr<platform::ScriptedDialogs> dialogs,
                            const std::function<std::shared_ptr<dbclient::DbDatabase>()>& open, QSize size) {
    dialogs_ = std::move(dialogs);
    platform::installDialogs(dialogs_);
    Module1::CurrentDatabase = open();
    Module1::CurrentRecordSet.reset();
    window_ = std::make_unique<frmMain_2>();
    Module1::MainWindow = window_.get();
    tabledata::connectCommands(*window_);
    if (size.isValid()) window_->resize(size);
    window_->show();
}

void SignedInWindow::openTable(const std::string& name) {
    window_->tvTreeView->setCurrentIndex({});
    dialogs_->answer(name);
    window_->mnuTableData->trigger();
}

SignedInWindow::~SignedInWindow() {
    if (!dialogs_) return;
    // The shared pointer is cleared before its window dies, and the record set and database are
    // released only after the window.
    Module1::MainWindow = nullptr;
    window_.reset();
    Module1::CurrentRecordSet.reset();
    Module1::CurrentDatabase.reset();
    platform::installDialogs(std::make_shared<platform::ScriptedDialogs>());
}

}  // namespace edittest
