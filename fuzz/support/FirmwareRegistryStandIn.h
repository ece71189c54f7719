#pragma once

// The firmware registry the device targets' records report to: made once,
// over a scratch firmware folder and a raw-datasheet folder of a few files
// (a datasheet, the English sensor names, the language file), English, on
// virtual time, with the emulated devices' vendor id as the maker's.
#include "Firmware/NorvaFirmware.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace FuzzSupport {

inline NorvaFirmware& FirmwareRegistryStandIn()
{
    static QTemporaryDir folder;
    static FakeMonotonicClock clock;
    static std::unique_ptr<NorvaFirmware> registry = [] {
        QDir(folder.path()).mkpath(QStringLiteral("sheets"));
        const auto write = [](const QString& name, const QByteArray& bytes) {
            QFile file(folder.filePath(QStringLiteral("sheets/") + name));
            Check(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("motion.sds"), QByteArray(1500, 'm'));
        write(QStringLiteral("ClassicSensors_enu.swr"), QByteArray(40, 'c'));
        write(QStringLiteral("datasheet.lang"), QByteArray(20, 'l'));
        NorvaFirmwareEnvironment environment;
        environment.firmwareDir = folder.filePath(QStringLiteral("fw")) + QLatin1Char('/');
        environment.datasheetDir = folder.filePath(QStringLiteral("sheets")) + QLatin1Char('/');
        environment.languageAbbreviation = [] { return QStringLiteral("enu"); };
        environment.sleep = [](int milliseconds) { clock.AdvanceMs(milliseconds); };
        environment.clock = &clock;
        environment.makerVendorId = TrellisEmulator().GetVendorId();
        return std::make_unique<NorvaFirmware>(environment);
    }();
    return *registry;
}

} // namespace FuzzSupport
