// The firmware registry's readers of a device's versions, from arbitrary
// replies: the first bytes choose the device (the maker's product ids, a
// bare bridge, a blank Roamer in its chip maker's identity, a wireless
// sensor on its cable or over Bluetooth LE alone) and what it says of
// itself (version, mode letter, text, logic and loader versions), then every
// vendor request is answered by the emulated device, answered with the
// input's next bytes, or failed, and the sensor's version reply is the
// input's next bytes. Over that device a record reads its versions, its
// boot mode and its unique id and describes itself; the version texts are
// parsed as the catalog and the record compare them. Whatever comes back:
// no read goes past its buffer, every version found has its catalog row or
// none, and a record that reads describes one line per version.
#include "Firmware/FirmwareCatalog.h"
#include "Firmware/FirmwareVersion.h"
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Transports/NorvaBLEDriver.h"
#include "emulators/FirmwareDeviceEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "emulators/WirelessSensorEmulator.h"
#include "support/ByteScript.h"
#include "support/FirmwareRegistryStandIn.h"
#include "support/FuzzCheck.h"
#include "support/QuietCoreApplication.h"
#include "support/ScriptedTrellis.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The product ids whose versions are read differently, and a few others.
constexpr int kProducts[] = {2, 3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 32, 33, 256, 257, 0xFFFF, 1042, 77};

using FuzzSupport::Check;

void CheckVersions(const NorvaFirmwareDevice& record)
{
    for (const FirmwareVersion& version : record.versions) {
        const FirmwareCatalogEntry* row = FirmwareCatalog::FindById(version.catalogId);
        Check(row ? version.fileName == row->fileName : version.fileName.isEmpty());
        Check(version.current[0] >= -0xFFFF && version.current[0] <= 0xFFFF);
    }
    const QString text = record.GetVersionText();
    Check(record.versions.isEmpty() || text.count(QLatin1Char('\n')) >= record.versions.size() - 1);
    // The texts a device gives are parsed as the comparisons parse them.
    for (const FirmwareVersion& version : record.versions) {
        const FirmwareVersion::Numbers numbers = ParseVersionNumbers(version.dateText);
        Check(CompareVersionWithText(numbers, version.dateText) == 0);
        const QString date = ExtractBuildDate(version.dateText);
        Check(date.isEmpty() || version.dateText.endsWith(date));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::EnsureQuietCoreApplication();

    FuzzSupport::ByteScript script{data, size};
    const int choice = std::max(0, script.Byte());
    const int product = kProducts[size_t(choice) % (sizeof(kProducts) / sizeof(kProducts[0]))];
    const bool blankRoamer = choice / 32 == 1;
    const bool overBle = choice / 32 == 2 || product == 1042;
    const bool bleOnly = choice / 32 == 3;

    // A device of the family as it answers on its own, its mode letter from
    // the input: firmware, boot loader, the Tendril's boot firmware, the
    // Pelica's extended loader or its application.
    static const char kModes[] = {'F', 'B', 'M', 'X', 'G'};
    FirmwareDeviceEmulator emulated(product, std::max(0, script.Byte()) % 4, std::max(0, script.Byte()),
                                    kModes[std::max(0, script.Byte()) % 5],
                                    script.Take(std::max(0, script.Byte()) % 65));
    emulated.SetCpldVersion(std::max(0, script.Byte()));
    emulated.SetLoaderVersionByte(std::max(0, script.Byte()));
    TrellisEmulator& device = emulated.Device();
    if (blankRoamer)
        device.SetVendorId(0x0547);
    FuzzSupport::AnswerFromScript(device, script);
    WirelessSensorEmulator sensor(QStringLiteral("WMO 204-117>A"), 1024 + std::max(0, script.Byte()));
    // An error, or the reply's bytes; the sensor never stays silent.
    sensor.SetReply(21,
                    {std::max(0, script.Byte()) % 8 == 7 ? 1 : 0, script.Take(std::max(0, script.Byte()))});
    NorvaBLEDriver link([](const QString&) { return nullptr; });
    if (overBle || bleOnly)
        link.SetBLEDriver(&sensor);

    NorvaFirmware& registry = FuzzSupport::FirmwareRegistryStandIn();
    NorvaFirmwareDevice record(&registry);
    record.BindUsbDriver(bleOnly ? nullptr : &device);
    record.BindBLEDriver(overBle || bleOnly ? &link : nullptr);
    if (record.ReadVersions())
        CheckVersions(record);
    record.ReadBootMode();
    NorvaFirmwareDevice::ReadUniqueId(&device, registry.Environment().makerVendorId);
    registry.IsDeviceInUpgrade(&device);
    record.BindUsbDriver(nullptr);
    record.BindBLEDriver(nullptr);
    link.SetBLEDriver(nullptr);
    return 0;
}
