#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class IKeyboardState;
class IMonotonicClock;

// What the firmware registry and its records take from the rest of the
// system: the firmware and raw-datasheet folders, the interface strings,
// the language, time, pauses, the keyboard and the maker's vendor id. The
// program's environment reads the installed resources; tests put in their
// own folders, a virtual clock and a sleep that only moves it.
struct NorvaFirmwareEnvironment
{
    // Both end in "/".
    QString firmwareDir;
    QString datasheetDir;
    // The localised interface string of a key (the key itself when missing).
    std::function<QString(const QString& key)> interfaceString;
    // The current language's three-letter abbreviation ("enu").
    std::function<QString()> languageAbbreviation;
    // Blocks the GUI thread for a time; the program's sleeps for real.
    std::function<void(int milliseconds)> sleep;
    // Null: the system's monotonic clock.
    const IMonotonicClock* clock = nullptr;
    // Null: no key is ever down.
    const IKeyboardState* keyboard = nullptr;
    int makerVendorId = 0;

    // The installed program's: the common resource folder's "Firmware" and
    // raw-datasheet folders, its hardware strings, the chosen language, real
    // sleeps and clock, the window system's keyboard.
    static NorvaFirmwareEnvironment FromResources();

    QString InterfaceString(const QString& key) const;
    QString LanguageAbbreviation() const;
    void Sleep(int milliseconds) const;
    // Milliseconds of the clock since its origin.
    qint64 NowMs() const;
    // Ctrl together with F6 or U.
    bool IsForceUpgradeHeld() const;
};
