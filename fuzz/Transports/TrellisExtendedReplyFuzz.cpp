// Plays the device's side of the Trellis protocol from arbitrary bytes for
// the readers built on the extended request (0xFB) and for the operations of
// several requests: every request is answered by the emulated device and its
// memories, answered with the input's next bytes, or failed, as the input
// says. Over
// that device the driver reads each memory, the module's serial line and
// versions, the battery, the interface-id storage, the loader's memory, a
// peripheral's reply, the component and logic versions and the control
// word, and runs the sensor-id, sensor-text, sensor-present, interface-id,
// blank-check and erase operations. Whatever the device answers: no read
// writes past its buffer (each buffer is exactly as long as asked, for the
// sanitizers to watch), no read says it got more than it asked for, and
// each decoded value lies in its range.
#include "Transports/TrellisDriver.h"
#include "Transports/TrellisOperations.h"
#include "emulators/TrellisEmulator.h"
#include "emulators/TrellisFirmwareMemory.h"
#include "support/ByteScript.h"
#include "support/FuzzCheck.h"
#include "support/QuietCoreApplication.h"
#include "support/ScriptedTrellis.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using FuzzSupport::Check;

// A read of the script's length (0..64) into a buffer of exactly that size.
template <typename Read> void ReadInto(FuzzSupport::ByteScript& script, Read read)
{
    const int length = std::max(0, script.Byte()) % 65;
    std::vector<uchar> buffer(size_t(length) + (length == 0 ? 1 : 0));
    int transferred = -1;
    if (read(buffer.data(), length, &transferred))
        Check(transferred >= 0 && transferred <= length);
}

void ReadMemories(TrellisDriver& driver, FuzzSupport::ByteScript& script)
{
    const quint32 address = quint32(script.Word()) | quint32(script.Word()) << 16;
    ReadInto(script, [&](uchar* b, int n, int* t) { return driver.ReadStagingMemory(address, b, n, t); });
    ReadInto(script, [&](uchar* b, int n, int* t) { return driver.ReadExtMemory(address, b, n, t); });
    ReadInto(script, [&](uchar* b, int n, int* t) { return driver.ReadSpiBusChip(script.Byte(), b, n, t); });
    ReadInto(script, [&](uchar* b, int n, int* t) { return driver.ReadModuleSerial(b, n, t); });
    ReadInto(script, [&](uchar* b, int n, int* t) { return driver.ReadLoaderMemory(address, b, n, t); });
    ReadInto(script, [&](uchar* b, int n, int* t) {
        return driver.ExtendedRequestIn(script.Byte(), script.Word(), script.Byte(), b, n, t);
    });
    ReadInto(script, [&](uchar* b, int n, int* t) { return driver.ReadMemory(address, b, n, t); });
}

void ReadValues(TrellisDriver& driver, FuzzSupport::ByteScript& script)
{
    quint32 word = 0;
    driver.ReadControlWord(&word);
    int versions[3] = {-1, -1, -1};
    if (driver.ReadModuleVersions(versions)) {
        for (int version : versions)
            Check(version >= 0 && version <= 0xFF00FF);
    }
    int version = -1;
    if (driver.ReadModuleVersion(script.Byte(), &version))
        Check(version >= 0 && version <= 0xFFFF);
    quint32 battery = 0;
    bool flag0 = false;
    bool flag1 = false;
    driver.ReadBatteryStatus(&battery, &flag0, &flag1);
    quint16 idSlots[4] = {};
    int received = -1;
    if (driver.ReadInterfaceIdStorage(idSlots, &received))
        Check(received >= 0 && received <= 8);
    int status = -1;
    const int length = std::max(0, script.Byte()) % 33;
    std::vector<uchar> reply(size_t(length) + 1);
    driver.ReadPeripheralReply(&status, reply.data(), length);
    int first = -1;
    int second = -1;
    int third = -1;
    if (driver.ReadComponentVersions(&first, &second, &third)) {
        for (int component : {first, second, third})
            Check(component >= 0 && component <= 0xFF00FF);
    } else {
        Check(first == 0 && second == 0 && third == 0);
    }
    if (driver.ReadCpldVersion(script.Byte(), &version))
        Check(version >= 0 && version <= 0xFFFF);
    int id = -1;
    int revision = -1;
    uchar extra[64];
    int extraCount = -1;
    if (driver.ReadInterfaceInfo(&id, &revision, extra, int(sizeof(extra)), &extraCount))
        Check(extraCount >= 0 && extraCount <= int(sizeof(extra)));
    const int product = driver.ReadProductId();
    Check(product >= -1 && product <= 0xFFFF);
}

void RunOperations(TrellisDriver& driver, FuzzSupport::ByteScript& script)
{
    TrellisOperations operations(driver, [](int) {});
    const int channel = std::max(0, script.Byte()) % 4;
    const int sensorId = operations.ReadStableSensorId(channel);
    Check(sensorId >= 0 && sensorId <= 0xFFFF);
    QString text;
    if (operations.ReadSensorText(channel, text))
        Check(text.size() <= TrellisOperations::kTextReadSize - TrellisOperations::kTextOffset);
    else
        Check(text.isEmpty());
    int flag = -1;
    operations.IsSensorPresent(channel, &flag);
    operations.SetNewInterfaceID(script.Word());
    bool blank = false;
    operations.IsExternalMemoryBlank(&blank);
    const auto erase = operations.EraseExternalMemory(3);
    Check(erase >= TrellisOperations::kErased && erase <= TrellisOperations::kEraseTimedOut);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::EnsureQuietCoreApplication();

    FuzzSupport::ByteScript script{data, size};
    TrellisEmulator device(std::max(0, script.Byte()) % 2 ? 6 : 3, 4);
    // The device's memories answer when the input lets them.
    TrellisFirmwareMemory memory(device);
    FuzzSupport::AnswerFromScript(device, script);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // The tunnel, when the device offers one, carries the same requests.
    if (std::max(0, script.Byte()) % 2)
        driver.EnableTunnel();
    ReadMemories(driver, script);
    ReadValues(driver, script);
    RunOperations(driver, script);
    driver.SetUsbDriver(nullptr);
    return 0;
}
