#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class NorvaFirmwareDevice;
class TrellisDriver;

// Copies the computer's raw sensor datasheets, the localised sensor-name
// tables and the language file into the handheld logger's datasheet folder
// ("\\__flash\datasheets"), reporting through the record inside the range
// its caller set. Every file is read before the device is touched; the new
// files are written first and the folder's other entries deleted only once
// all of them are on the device, so a failed transfer leaves the old set.
// GUI thread.
class PelicaDatasheetTransfer
{
public:
    static constexpr int kChunk = 1024;
    static constexpr int kMaxEntries = 1000;

    PelicaDatasheetTransfer(NorvaFirmwareDevice& device, TrellisDriver& trellis);

    // The names to send from the folder's file names, in order: the ".sds"
    // files sorted regardless of case, the language's "ClassicSensors_xxx.swr"
    // (unless "enu"), "ClassicSensors_enu.swr", "datasheet.lang"; without the
    // per-sensor files ("sensor<digit>...", "ClassicSensor<digit>...").
    static QStringList TransferNames(const QStringList& folderEntries, const QString& language);

    // False when a file could not be opened or written on the device.
    bool WriteDatasheetsToPelica();

private:
    bool WriteFile(const QString& name, const QByteArray& bytes, qint64 total, qint64* written, int* mark);
    void DeleteOthers(const QStringList& kept);

    NorvaFirmwareDevice& m_device;
    TrellisDriver& m_trellis;
};
