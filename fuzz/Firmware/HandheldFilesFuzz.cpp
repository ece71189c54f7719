// Plays the handheld logger's side of its file and record requests (0x85 to
// 0x90) from arbitrary bytes: every request is answered by the emulator's
// own table (a datasheet folder with a few files), answered with the
// input's next bytes, or failed, as the input says. Over that device the
// driver opens, reads, lists and describes device files, reads the logged
// files' list, sizes and contents, the device record, the indexed records
// and the word tables, and the firmware upgrade copies the computer's
// datasheets into the logger's folder. Whatever the device answers: no read
// writes past its buffer or says it got more than it asked for, and every
// file the transfer deletes lies in the datasheet folder itself.
#include "Firmware/NorvaFirmware.h"
#include "Firmware/NorvaFirmwareDevice.h"
#include "Firmware/PelicaDatasheetTransfer.h"
#include "Transports/TrellisDriver.h"
#include "Transports/TrellisOperations.h"
#include "emulators/TrellisEmulator.h"
#include "support/ByteScript.h"
#include "support/FirmwareRegistryStandIn.h"
#include "support/FuzzCheck.h"
#include "support/QuietCoreApplication.h"
#include "support/ScriptedTrellis.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const QString kFolder = QStringLiteral("\\\\__flash\\datasheets");

using FuzzSupport::Check;

// The path a delete request (0x90, sub-command 15) names: UTF-16 up to its
// terminator.
QString DeletedPath(const QByteArray& data)
{
    QString path;
    for (int at = 0; at + 1 < data.size(); at += 2) {
        const ushort unit = ushort(uchar(data[at]) | uchar(data[at + 1]) << 8);
        if (unit == 0)
            break;
        path.append(QChar(unit));
    }
    return path;
}

void ReadFiles(TrellisDriver& driver, FuzzSupport::ByteScript& script)
{
    const quint16 handle = driver.OpenDeviceFile(kFolder + QStringLiteral("\\motion.sds"), 0, 0, 0);
    const int length = std::max(0, script.Byte()) % 65;
    std::vector<uchar> bytes(size_t(length) + 1);
    int transferred = -1;
    if (driver.ReadDeviceFile(handle, bytes.data(), length, &transferred))
        Check(transferred >= 0 && transferred <= length);
    driver.CloseDeviceFile(handle);
    const quint16 directory = driver.OpenDeviceFile(kFolder, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const quint16 entry = driver.GetNextDirectoryEntry(directory);
        std::vector<uchar> record(TrellisDriver::kDeviceFileRecordSize);
        driver.ReadDeviceFileBlock(entry, record.data(), i == 1, i == 2);
        quint32 values[4] = {};
        QString name;
        if (driver.ReadDeviceFileInfo(entry, &values[0], &values[1], &values[2], &values[3], &name))
            Check(name.size() <= (TrellisDriver::kDeviceFileRecordSize - 28) / 2);
    }
    driver.CloseDeviceFile(directory);
    driver.CheckNewFileSave(std::max(0, script.Byte()) % 2 == 1);
}

void ReadLoggerRecords(TrellisDriver& driver, FuzzSupport::ByteScript& script)
{
    const int count = std::max(0, script.Byte()) % 40;
    std::vector<quint16> entries(size_t(count) + 1);
    int received = -1;
    if (driver.ReadLogFileList(entries.data(), count, &received))
        Check(received >= 0 && received <= count);
    quint32 size = 0;
    driver.ReadLogFileSize(script.Word(), &size);
    const int length = std::max(0, script.Byte()) % 65;
    std::vector<uchar> bytes(size_t(length) + 1);
    int transferred = -1;
    if (driver.ReadLogFile(script.Word(), bytes.data(), length, &transferred))
        Check(transferred >= 0 && transferred <= length);
    TrellisDeviceRecord record;
    if (driver.ReadDeviceRecord(&record, &received))
        Check(received == 6 || received == 12);
    uchar indexed[10];
    driver.ReadIndexedRecord(script.Byte(), indexed);
    const int words = std::max(0, script.Byte()) % 20;
    std::vector<quint32> table(size_t(words) + 1);
    if (driver.ReadWordTable(script.Word(), script.Word(), table.data(), words, &received))
        Check(received >= 0 && received <= words);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::EnsureQuietCoreApplication();

    FuzzSupport::ByteScript script{data, size};
    TrellisEmulator device(6, 1);
    EmulatedDeviceFiles& files = device.DeviceFiles();
    files.AddDirectory(QStringLiteral("\\\\__flash"));
    files.AddDirectory(kFolder);
    files.AddFile(kFolder + QStringLiteral("\\old.sds"), "old");
    files.AddFile(kFolder + QStringLiteral("\\motion.sds"), "motion");
    QStringList deleted;
    FuzzSupport::AnswerFromScript(device, script, [&deleted](const EmulatedRequest& request) {
        if (request.request == 0x90 && !request.in && request.value == 15)
            deleted << DeletedPath(request.data);
    });
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    ReadFiles(driver, script);
    ReadLoggerRecords(driver, script);

    deleted.clear();
    NorvaFirmwareDevice record(&FuzzSupport::FirmwareRegistryStandIn());
    record.BindUsbDriver(&device);
    PelicaDatasheetTransfer(record, driver).WriteDatasheetsToPelica();
    for (const QString& path : deleted) {
        const QString entry = path.mid(kFolder.size() + 1);
        Check(path.startsWith(kFolder + QLatin1Char('\\')) && !entry.isEmpty() &&
              entry != QLatin1String(".") && entry != QLatin1String("..") &&
              !entry.contains(QLatin1Char('\\')) && !entry.contains(QLatin1Char('/')));
    }
    record.BindUsbDriver(nullptr);
    driver.SetUsbDriver(nullptr);
    return 0;
}
