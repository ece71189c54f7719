#pragma once

#include "Foundation/Events/ZEvent.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

class FirmwareImage;
class ISerialPort;
class NorvaBLEDriver;
class QuartzDriver;
class TrellisDriver;

// Writes one firmware image into one device through the driver that reaches
// it: one write operation per device protocol (where the bytes go, in which
// chunks, how each chunk is checked, how the device is told to copy or
// restart, and how long to wait for it). Everything runs on the caller's
// thread; an operation returns when the device is written or has failed.
// A failure ends the operation at once with a last-error code:
//   2 no driver, 3 bad firmware size, 4 RAM/EEPROM write or closing request
//   failed, 5 flash not blank, 6 read-back differs or the device rejected
//   the image, 7 erase or copy command failed, 8 the device did not finish
//   in time, 9 clearing the staging area failed, 10 read-back failed,
//   11 flash write failed, 13 RAM/flash read-back failed, 14 RAM write
//   failed, 15 no RAM reserved, 16 an SPI sensor command failed.
// The programmer pads and patches its own copy of the data, never the image.
class TrellisProgrammer
{
public:
    enum Error
    {
        kNoError = 0,
        kNoDriver = 2,
        kBadSize = 3,
        kWriteFailed = 4,
        kNotBlank = 5,
        kVerifyFailed = 6,
        kCommandFailed = 7,
        kTimedOut = 8,
        kStagingFailed = 9,
        kReadBackFailed = 10,
        kFlashWriteFailed = 11,
        kMemoryReadFailed = 13,
        kMemoryWriteFailed = 14,
        kNoRam = 15,
        kSpiCommandFailed = 16,
    };

    // Blocks the calling thread for a number of milliseconds; tests put in
    // one that only moves a virtual clock.
    using SleepFunction = std::function<void(int milliseconds)>;

    TrellisProgrammer();
    virtual ~TrellisProgrammer();
    TrellisProgrammer(const TrellisProgrammer&) = delete;
    TrellisProgrammer& operator=(const TrellisProgrammer&) = delete;

    // Percent written, 0 to 100, raised between two device requests.
    ZEvent<int> Progress;

    // The drivers stay owned by the caller.
    void SetTrellisDriver(TrellisDriver* driver) { m_trellis = driver; }
    void SetQuartzDriver(QuartzDriver* driver) { m_quartz = driver; }
    void SetBleDriver(NorvaBLEDriver* driver) { m_ble = driver; }
    TrellisDriver* GetTrellisDriver() const { return m_trellis; }
    QuartzDriver* GetQuartzDriver() const { return m_quartz; }
    NorvaBLEDriver* GetBleDriver() const { return m_ble; }
    // Copies the image's bytes and bank mask.
    void SetFirmware(const FirmwareImage& image);
    void SetFirmwareData(const QByteArray& data, uint8_t bankMask = 0xFF);
    const QByteArray& GetFirmwareData() const { return m_data; }
    // Null restores the blocking sleep.
    void SetSleepFunction(SleepFunction sleep);

    // Blocks for the time through the sleep function.
    void Sleep(int milliseconds);

    int GetLastError() const { return m_lastError; }
    // Stores the code, logging a failure; true exactly when it is 0.
    bool SetLastError(int code);
    void ReportProgress(int percent);

    // The write operations; each is true when the device is written.
    bool WriteFirmwareToUsbControllerRam();
    bool WriteFirmwareToRoamerFlash();
    bool WriteFirmwareToDynamoConfigEeprom();
    bool WriteFirmwareToPelicaRam();
    bool WriteFirmwareToPelicaFlash(bool verify = true);
    bool WriteFpgaConfigToPelicaFlash();
    bool WriteFirmwareToPelicaMsp430();
    bool WriteFirmwareToArmDevice();
    bool WriteFirmwareToUsbBridge();
    bool WriteFirmwareToPsocDevice();
    bool WriteFirmwareToQuartzConfigEeprom();
    bool WriteFirmwareToUsbControllerEeprom();

    // The CC26xx of a Bluetooth LE sensor through its ROM bootloader (blank:
    // the chip holds no firmware yet). The bootloader's packets go through
    // the Trellis driver's USB relay, or the serial line when one is set.
    // Every chunk's status is checked and the flash is read back against
    // the image before the chip is restarted. The last error is left alone.
    bool WriteFirmwareToBleModuleViaBootloader(bool blank);
    // A serial line wired to the CC26xx's UART, not owned (null: the relay).
    void SetBootloaderPort(ISerialPort* port, int answerTimeoutMs = 1000)
    {
        m_bootloaderPort = port;
        m_bootloaderTimeoutMs = answerTimeoutMs;
    }
    static constexpr int kBootloaderChunk = 128;

    // The sensors' writers (see SpiSensorWriter and BleSensorWriter).
    bool WriteFirmwareToSpiPicDevice(int channel);
    bool WriteFirmwareToBleModule();
    bool WriteFirmwareToFanCart();
    bool WriteFirmwareToWinsenProbe();
    bool WriteFirmwareToAS7262();
    bool DoesAS7262HaveFirmware();
    // An SPI sensor's bytes through the Trellis driver, else the Quartz
    // driver; false with neither.
    bool SpiWrite(int channel, const void* bytes, int count);
    bool SpiRead(int channel, void* buffer, int count);

    // Four 4 KB blocks of zeros at 0x1C000 to 0x1F000 of the staging area;
    // a failed block is error 4.
    bool ClearStagingMemory();

    // Addresses and sizes the device protocols fix.
    static constexpr int kChunkSize = 4096;
    static constexpr int kPageSize = 256;
    static constexpr int kSectorSize = 4096;
    static constexpr int kUsbControllerChunk = 1008;
    static constexpr int kUsbControllerRamSize = 8192;
    static constexpr int kBankSize = 16384;
    static constexpr quint32 kDynamoStagingBase = 0x18000;
    static constexpr quint32 kDynamoFlashBase = 0x100000;
    static constexpr quint32 kPelicaRamBase = 0x20000000;
    static constexpr quint32 kPelicaStagingBase = 0x20040000;
    static constexpr quint32 kPelicaFlashBase = 0x10000000;
    static constexpr quint32 kArmFlashBase = 0x3000;
    static constexpr quint32 kUsbBridgeFlashBase = 0x2000;
    static constexpr int kPsocRowSize = 288;
    static constexpr int kPsocFirstRow = 96;
    static constexpr int kEepromChunk = 32;
    static constexpr quint32 kControlWordNotStarted = 0x7FFFFFFF;

private:
    // The wait and copy phases that follow a copy command on the Pelica.
    struct CopyPhases
    {
        int startPolls = 0;
        int copyPolls = 0;
        int startBase = 0;  // progress at the first start poll
        int startShare = 0; // E
        int startDivisor = 1;
        int copyBase = 0; // progress when the copy begins
        int copyShare = 0;
    };
    bool WritePelicaRamStaging(int progressShare, int errorCode);
    bool VerifyPelicaMemory(quint32 base, int progressBase, int progressShare);
    bool WaitForPelicaCopy(const CopyPhases& phases);
    bool WritePelicaProgrammable(bool fpga);
    bool CheckSize(bool haveDriver, int minimum, int maximum);

    int m_lastError = 0;
    QByteArray m_data;
    uint8_t m_bankMask = 0;
    TrellisDriver* m_trellis = nullptr;
    QuartzDriver* m_quartz = nullptr;
    NorvaBLEDriver* m_ble = nullptr;
    ISerialPort* m_bootloaderPort = nullptr;
    int m_bootloaderTimeoutMs = 1000;
    SleepFunction m_sleep;
};
