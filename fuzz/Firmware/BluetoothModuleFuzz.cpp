// The iWRAP Bluetooth module's answers from arbitrary bytes: every request
// to the interface (the module's UART among them) is answered by the
// emulated module, answered with the input's next bytes, or failed, as the
// input says. Over that module the settings read its listings (version,
// address, name, baud rate, pairings, the interface's own pairing table)
// and the upgrader sends a small ".dfu" file over BCSP, on virtual time.
// Whatever the module says: nothing is read or written past a buffer, the
// values read lie in their ranges, and the upgrade ends (done or failed)
// within its time limits instead of waiting for ever.
#include "Firmware/BTModuleSettings.h"
#include "Firmware/BluetoothUpgrader.h"
#include "Firmware/DfuFileSuffix.h"
#include "Transports/TrellisDriver.h"
#include "emulators/BluetoothModuleEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "support/ByteScript.h"
#include "support/FuzzCheck.h"
#include "support/QuietCoreApplication.h"
#include "support/ScriptedTrellis.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

using FuzzSupport::Check;

// A ".dfu" file of a few blocks of firmware.
const QString& DfuFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        QByteArray payload(2500, '\0');
        for (int i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 11 + 5);
        const QString file = folder.filePath(QStringLiteral("module.dfu"));
        QFile out(file);
        Check(out.open(QIODevice::WriteOnly));
        out.write(DfuFileSuffix::Append(payload, 0x0A12, 1, 1));
        return file;
    }();
    return path;
}

void ReadSettings(TrellisDriver& driver)
{
    BTModuleSettings settings(&driver);
    settings.SetSleepFunction([](int) {});
    if (settings.LoadSettings()) {
        for (int part = 0; part < 4; ++part)
            Check(settings.GetVersion(part) >= 0);
        Check(settings.GetText().size() <= BTModuleSettings::kTextSize);
    }
    const int baud = settings.GetBaudRate();
    Check(baud >= 0);
    QList<PairingTableEntry> entries;
    settings.ReadPairingTableFromModule(entries);
    entries.clear();
    if (settings.ReadLocalPairingTable(entries))
        Check(entries.size() <= BTModuleSettings::kMaxLocalSlots);
}

void Upgrade(TrellisDriver& driver)
{
    qint64 nowMs = 0;
    BluetoothUpgrader upgrader;
    upgrader.SetClock([&nowMs] { return nowMs; }, [&nowMs](int milliseconds) { nowMs += milliseconds; });
    upgrader.Init(&driver);
    Check(upgrader.OpenFile(DfuFile()));
    upgrader.DoUpgrade();
    const int state = upgrader.GetState();
    Check(state >= 0 && state <= 4);
    // Link establishment gives up after 10 s; each request waits 2 s at most,
    // and a file of three blocks has few of them.
    Check(nowMs < 120000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::EnsureQuietCoreApplication();

    FuzzSupport::ByteScript script{data, size};
    TrellisEmulator device(32, 4);
    BluetoothModuleEmulator module(device);
    FuzzSupport::AnswerFromScript(device, script);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    if (std::max(0, script.Byte()) % 2 == 0)
        ReadSettings(driver);
    Upgrade(driver);
    driver.SetUsbDriver(nullptr);
    return 0;
}
