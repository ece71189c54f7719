#pragma once

#include <QString>

#include <functional>

class FirmwareImage;
class NorvaFirmwareDevice;
class TrellisDriver;
class TrellisProgrammer;

// The upgrade of one device family, run for a record by its RunUpgrade: each
// action loads the out-of-date components' files from the firmware folder,
// writes them through a programmer bound to the device's driver (the JAM
// player for programmable logic), restarts the device where the family
// needs it and reports through the record. Every action returns true when
// the record is finished with (its final status raised) and false when the
// device was told to restart and the record must wait for it. A failure is
// logged, ends the record failed, and returns true. GUI thread.
class NorvaFirmwareActions
{
public:
    explicit NorvaFirmwareActions(NorvaFirmwareDevice& device);
    NorvaFirmwareActions(const NorvaFirmwareActions&) = delete;
    NorvaFirmwareActions& operator=(const NorvaFirmwareActions&) = delete;

    // The family's action by interface id; true for a family that has none.
    bool Dispatch(int interfaceId);

    bool DoTendrilUpgradeAction();
    bool DoArmDeviceUpgradeAction();
    bool DoPSoCDeviceUpgradeAction();
    bool DoFlintLinkUpgradeAction();
    bool DoQuartzUpgradeAction();
    bool DoDynamoUpgradeAction();
    bool DoRoamerUpgradeAction();
    bool DoPelicaUpgradeAction();
    bool DoBleSensorUpgradeAction();

    // The Bluetooth module behind the device's USB controller: a ".dfu" file
    // of the firmware folder, and the module's name from a format of the
    // last two bytes of its address. False (logged) on failure.
    bool UpdateBluetoothModuleFirmware(const QString& fileName);
    bool UpdateBluetoothModuleSettings(const QString& nameFormat);

private:
    // Logs, ends the record failed and returns true.
    bool Fail(const QString& text);
    // A record that lists no component (RunUpgrade sends none here) is left
    // as it was, as RunUpgrade leaves it: logged, true.
    bool NothingToWrite();
    bool LoadImage(FirmwareImage& image, const QString& fileName, quint32 base, quint32 size, quint8 fill);
    // The programmer over the device's Trellis driver, on the environment's
    // sleep.
    void Prepare(TrellisProgrammer& programmer);
    // The image written by `write` through a prepared programmer, its
    // progress relayed to the record when asked.
    bool WriteImage(const FirmwareImage& image, bool relayProgress,
                    const std::function<bool(TrellisProgrammer&)>& write);
    // A JAM program of the firmware folder over the device's JTAG requests:
    // "-aPROGRAM" over [from, middle), then "-aVERIFY" over [middle, to).
    bool PlayJam(const QString& fileName, int from, int middle, int to, const QString& programFailure,
                 const QString& verifyFailure);
    bool RestartPelica(quint8 a, quint8 b, quint8 c, quint8 d);
    // The Pelica's cancel check between its stages.
    bool PelicaCancelled();

    NorvaFirmwareDevice& m_device;
    TrellisDriver* m_trellis;
};
