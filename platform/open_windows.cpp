/*
 * Keeps one process-wide list of guarded window pointers. Entries that Qt has nulled are dropped
 * before the list is read out, so callers get live windows in opening order.
 */
#include "platform/open_windows.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {

// Guarded pointers drop out by themselves when a window is destroyed.
std::vector<QPointer<QWidget>>& entries() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void prune() {
    auto& windows = entries();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const auto& w) { return w.isNull(); }),
                  windows.end());
}

}  // namespace

void OpenWindows::add(QWidget* window) {
    if (!window) return;
    prune();
    auto& windows = entries();
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.emplace_back(window);
}

// The pointer is only compared, never followed, so an unlisted window is harmless here.
void OpenWindows::remove(QWidget* window) {
    auto& windows = entries();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    prune();
}

std::vector<QWidget*> OpenWindows::list() {
    prune();
    std::vector<QWidget*> result;
    // These raw pointers are no longer guarded: use them before a window can be destroyed.
    for (const auto& w : entries()) result.push_back(w.data());
    return result;
}

}  // namespace platform
