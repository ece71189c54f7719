#pragma once

#include <QString>

#include <functional>
#include <memory>

class ICommonResourceRegistry;
class IFileOperations;
class IMonotonicClock;
class IStandardFolders;
class IStatusBroadcaster;
class ISystemErrorText;
struct UsbDriverMgrCreators;

// Everything the program's start-up and shutdown reach outside the process
// through, so that tests run them against fakes. A null member (or an empty
// callable) means the production one: the program's main fills in nothing.
struct KinetraStartupSeams
{
    // Makes the hardware manager's USB managers; unset: the product's managers
    // in the process-wide set.
    std::shared_ptr<const UsbDriverMgrCreators> usbCreators;
    // The hardware manager's time base; null: the system's monotonic clock.
    const IMonotonicClock* clock = nullptr;
    // Where the installation records the common resource folder.
    const ICommonResourceRegistry* commonResources = nullptr;
    // The system's data folders (the common application folder lies there).
    const IStandardFolders* folders = nullptr;
    IFileOperations* files = nullptr;
    // The running status for the maker's other programs (D-Bus).
    IStatusBroadcaster* broadcaster = nullptr;
    // The system's texts of file error codes (strerror).
    const ISystemErrorText* systemErrors = nullptr;
    // The folder of the program file; empty: the running program's.
    QString programFolder;

    // Fills the new game with the built-in default document; empty: there is
    // nothing to apply.
    std::function<void()> applyDefaultDocument;
    // Called at shutdown just before the program's firmware registry is
    // deleted; empty: nothing more to do.
    std::function<void()> destroyFirmwareRegistry;
    // Shows an error box (title, text) over the main window; empty: the
    // game's own message box.
    std::function<void(const QString& title, const QString& text)> showError;
    // Asks a yes-or-no question (title, text) over the main window; true for
    // yes. Empty: the game's own message box.
    std::function<bool(const QString& title, const QString& text)> askQuestion;
    // Called after each numbered step of the start-up ("startup", 1-20) and
    // of the shutdown ("shutdown", 1-7); tests record the order with it.
    std::function<void(const char* phase, int step)> stepDone;
};
