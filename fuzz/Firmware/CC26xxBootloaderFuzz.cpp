// The CC26xx ROM bootloader's answers from arbitrary bytes, both ways the
// packets reach the chip. Through the sensor's USB controller: every vendor
// request is answered by the emulated chip, answered with the input's next
// bytes, or failed, as the input says, while the programmer writes a small
// image (reset, auto-baud, erase, download, data, read-back, restart) and
// the bootloader pings, asks its status and reads memory. Over the chip's
// own serial line: what the chip sends is the input's next bytes, in
// pieces the input sizes. Whatever comes back: nothing is read or written
// past a buffer, an answer is never longer than the packet buffer, and a
// memory read hands over exactly what it asked for or nothing.
#include "Firmware/CC26xxBootloader.h"
#include "Firmware/TrellisProgrammer.h"
#include "Transports/ISerialPort.h"
#include "Transports/TrellisDriver.h"
#include "emulators/CC26xxRomEmulator.h"
#include "emulators/TrellisEmulator.h"
#include "support/ByteScript.h"
#include "support/FuzzCheck.h"
#include "support/QuietCoreApplication.h"
#include "support/ScriptedTrellis.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using FuzzSupport::Check;

// The chip's UART from the script: each read hands over a piece of the
// input's bytes; once they are spent the line is dead.
class ScriptedSerialPort : public ISerialPort
{
public:
    explicit ScriptedSerialPort(FuzzSupport::ByteScript& script) : m_script(script) {}
    bool IsOpen() const override { return true; }
    bool ReadData(void* buffer, int length, int* received, int) override
    {
        *received = 0;
        const int piece = m_script.Byte();
        if (piece < 0 || length <= 0)
            return false;
        const QByteArray bytes = m_script.Take(std::min(length, piece % 16 + 1));
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        *received = int(bytes.size());
        return !bytes.isEmpty();
    }
    bool WriteData(const void*, int length) override { return length > 0 && m_script.Byte() != 0xFF; }

private:
    FuzzSupport::ByteScript& m_script;
};

QByteArray Image(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 1);
    return bytes;
}

// The bootloader's own commands, each answer checked.
void Exchange(CC26xxBootloader& bootloader, FuzzSupport::ByteScript& script)
{
    bootloader.AutoBaud();
    bootloader.Ping();
    const int status = bootloader.GetStatus();
    Check(status >= -1 && status <= 0xFF);
    Check(bootloader.GetReceivedLength() >= 0 &&
          bootloader.GetReceivedLength() <= CC26xxBootloader::kBufferSize);
    const int count = std::max(0, script.Byte()) % (CC26xxBootloader::kMaxDataSize + 1);
    std::vector<uchar> memory(size_t(count) + 1, 0xA5);
    if (bootloader.MemoryRead(quint32(script.Word()), memory.data(), count))
        Check(bootloader.GetReceivedLength() == count + 2);
    Check(memory[size_t(count)] == 0xA5);
    bootloader.Download(0, quint32(script.Word()));
    const QByteArray data = Image(std::max(0, script.Byte()));
    bootloader.SendData(data.constData(), int(data.size()));
    bootloader.BankErase();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::EnsureQuietCoreApplication();

    FuzzSupport::ByteScript script{data, size};
    const int choice = std::max(0, script.Byte());
    const bool serial = choice % 2 == 1;
    const bool blank = choice / 2 % 2 == 1;

    TrellisEmulator device(1042, 1);
    CC26xxRomEmulator chip(device);
    ScriptedSerialPort port(script);
    if (!serial)
        FuzzSupport::AnswerFromScript(device, script);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);

    TrellisProgrammer programmer;
    programmer.SetTrellisDriver(&driver);
    programmer.SetSleepFunction([](int) {});
    if (serial)
        programmer.SetBootloaderPort(&port, 1);
    programmer.SetFirmwareData(Image(1 + std::max(0, script.Byte()) * 3));
    programmer.WriteFirmwareToBleModuleViaBootloader(blank);

    CC26xxBootloader bootloader;
    if (serial)
        bootloader.SetSerialPort(&port, 1);
    else
        bootloader.SetDriver(&device);
    Exchange(bootloader, script);
    driver.SetUsbDriver(nullptr);
    return 0;
}
