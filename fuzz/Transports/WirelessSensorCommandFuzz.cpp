// A wireless sensor's answers to the driver's commands, above the packet
// level: the stored records and the log status, the device's name, a single
// sample, the firmware version and connection information, the probe's and
// the accessory's reads, the plug-in sensor's SPI transfers, the CO2 and
// oxygen probes' answers and the time sync's timestamps. Each step of the
// input picks one of them and its sizes; the device answers each command at
// once with the script's next answer: an error code, a length and the
// payload (the answer's command byte is the one asked, so that no answer
// waits for a time-out). Whatever the sensor answers: nothing is copied past
// the caller's buffer or reported longer than was asked, and texts stay
// within the answer.
#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/NorvaBLEDriver.h"
#include "support/ByteScript.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Answers every command written to a command characteristic with the script.
class ScriptedSensor : public IBLEDevice
{
public:
    ScriptedSensor() : IBLEDevice(QStringLiteral("WSN fuzz"), 1024) {}
    void SetScript(FuzzSupport::ByteScript* script) { m_script = script; }
    bool SendData(quint32 id, const quint8* bytes, int length, bool) override
    {
        if ((id & 0xFF) != NorvaBLEDriver::kRoleCommand || length <= 0 || !GetEventHandler() || !m_script)
            return true;
        QByteArray response(1, char(192));
        // An error code only from the script's bytes of 0xF0 and above.
        const int error = m_script->Byte();
        response.append(char(error >= 0xF0 ? error & 0x0F : 0));
        response.append(char(bytes[0]));
        response.append(m_script->Take(std::max(0, m_script->Byte()) % 64));
        GetEventHandler()->OnRecvData(int(id | 1), reinterpret_cast<const quint8*>(response.constData()),
                                      int(response.size()));
        return true;
    }

private:
    FuzzSupport::ByteScript* m_script = nullptr;
};

// A caller's buffer with guard bytes behind it.
struct GuardedBuffer
{
    explicit GuardedBuffer(int size) : bytes(size_t(size) + kGuard, 0xA5), size(size) {}
    quint8* Data() { return bytes.data(); }
    void CheckGuard() const
    {
        for (size_t i = size_t(size); i < bytes.size(); ++i)
            Require(bytes[i] == 0xA5);
    }
    static constexpr int kGuard = 32;
    std::vector<quint8> bytes;
    int size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler(&Quiet);
        return true;
    }();
    (void)quiet;
    // One sensor and driver for the whole run: making a driver costs more
    // than the commands of an input.
    static ScriptedSensor device;
    static NorvaBLEDriver& driver = []() -> NorvaBLEDriver& {
        auto* made = new NorvaBLEDriver([](const QString&) { return nullptr; });
        // The pauses a sensor needs between a request and its reply: the
        // scripted sensor has answered already.
        made->SetPause([](int) {});
        return *made;
    }();
    FuzzSupport::ByteScript script{data, size};
    device.SetScript(&script);
    driver.SetBLEDriver(&device);
    for (int step = 0; step < 24 && script.at < script.size; ++step) {
        const int op = std::max(0, script.Byte());
        const int count = std::max(0, script.Byte()) % 40;
        GuardedBuffer buffer(count);
        switch (op % 12) {
        case 0: {
            int got = -1;
            if (driver.ReadNVR(op >> 4, buffer.Data(), count, got))
                Require(got >= 0 && got <= count);
            break;
        }
        case 1: {
            NorvaBLEDriver::LogStatus status;
            driver.GetLogStatus(status);
            break;
        }
        case 2:
            Require(driver.GetDeviceName(op >> 4).size() <= NorvaBLEDriver::kMaxPayload);
            break;
        case 3:
            driver.ReadOneSample(op >> 6, buffer.Data(), count);
            break;
        case 4: {
            int major = -1;
            int minor = -1;
            QString text;
            if (driver.GetFirmwareVersion(major, minor, text))
                Require(text.size() <= NorvaBLEDriver::kMaxPayload);
            BleConnectionInfo info;
            driver.GetBleConnectionInfo(info);
            break;
        }
        case 5:
            driver.XferAccessoryCmd(buffer.Data(), count);
            break;
        case 6: {
            int got = -1;
            if (driver.ProbeRead(buffer.Data(), count, got))
                Require(got >= 0 && got <= count);
            break;
        }
        case 7: {
            const quint8 write[16] = {1, 2, 3, 4};
            driver.XferSingleTrellisSpiData(op >> 6, write, 4, buffer.Data(), std::min(count, 16));
            break;
        }
        case 8: {
            int value = 0;
            driver.CO2ReadDigits(value);
            break;
        }
        case 9: {
            int first = 0;
            int second = 0;
            QString serial;
            if (driver.ODOGetVersions(first, second, serial))
                Require(serial.size() <= NorvaBLEDriver::kMaxPayload);
            break;
        }
        case 10: {
            quint32 a = 0;
            quint32 b = 0;
            driver.SyncReadSysTimestamp(a, b);
            QVector<quint32> list;
            if (driver.SyncReadScanTimestamps((op & 16) != 0, list))
                Require(list.size() <= NorvaBLEDriver::kMaxPayload);
            break;
        }
        default:
            driver.IsSpiSensorDetected();
            break;
        }
        buffer.CheckGuard();
    }
    driver.SetBLEDriver(nullptr);
    device.SetScript(nullptr);
    return 0;
}
