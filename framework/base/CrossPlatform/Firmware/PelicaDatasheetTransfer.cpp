/*
 * Brings the datasheet folder of a Pelica in line with the one on the computer.
 * WriteDatasheetsToPelica asks TransferNames which files to send and in what order, loads them all
 * into memory, and passes them one by one to WriteFile, which streams each in chunks through the
 * TrellisDriver. One byte counter and one progress mark run on across the files, so the percentage
 * covers the whole set. DeleteOthers then lists the device folder and removes what was not just
 * sent, but only if no write failed.
 */
#include "Firmware/PelicaDatasheetTransfer.h"

#include "Firmware/NorvaFirmwareDevice.h"
#include "Firmware/NorvaFirmwareEnvironment.h"
#include "Transports/TrellisDriver.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kDeviceFolder = QStringLiteral("\\\\__flash\\datasheets");
constexpr int kEntryRecordSize = 540;
constexpr int kEntryNameOffset = 28;

// Reads 16-bit units, low byte first, up to a zero unit: the bytes 41 00 give "A". A name without
// a zero ends with the record, after (540 - 28) / 2 = 256 units.
QString EntryName(const uchar* record)
{
    QString name;
    for (int at = kEntryNameOffset; at + 1 < kEntryRecordSize; at += 2) {
        const ushort unit = ushort(record[at] | (record[at + 1] << 8));
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    return name;
}

// An entry of the folder itself: no separator, no "." or "..".
bool IsPlainEntryName(const QString& name)
{
    return name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char('/'));
}

} // namespace

PelicaDatasheetTransfer::PelicaDatasheetTransfer(NorvaFirmwareDevice& device, TrellisDriver& trellis)
    : m_device(device), m_trellis(trellis)
{
}

// The per-sensor filter runs last, over the finished list. It needs a digit right after the
// prefix, so "ClassicSensor12.sds" is dropped while "ClassicSensors_enu.swr" stays.
QStringList PelicaDatasheetTransfer::TransferNames(const QStringList& folderEntries, const QString& language)
{
    QStringList names;
    for (const QString& entry : folderEntries) {
        if (entry.endsWith(QLatin1String(".sds"), Qt::CaseInsensitive))
            names << entry;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // "enu" is left out here because its table is added below in any case and would be sent twice.
    // A code that is not three characters long adds no table.
    if (language.size() == 3 && language.compare(QLatin1String("enu"), Qt::CaseInsensitive) != 0)
        names << QStringLiteral("ClassicSensors_") + language + QStringLiteral(".swr");
    names << QStringLiteral("ClassicSensors_enu.swr") << QStringLiteral("datasheet.lang");

    static const QRegularExpression perSensor(QStringLiteral("^(sensor|ClassicSensor)[0-9]"),
                                              QRegularExpression::CaseInsensitiveOption);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) { return perSensor.match(name).hasMatch(); }),
                names.end());
    return names;
}

bool PelicaDatasheetTransfer::WriteDatasheetsToPelica()
{
    const NorvaFirmwareEnvironment& environment = m_device.Environment();
    const QString folder = environment.datasheetDir;
    const QStringList names =
        TransferNames(QDir(folder).entryList(QDir::Files, QDir::Name), environment.LanguageAbbreviation());

    std::vector<std::pair<QString, QByteArray>> transfer;
    for (const QString& name : names) {
        // The parts are joined without a separator, so datasheetDir has to end in one.
        const QString path = folder + name;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug("Could not open file %s", path.toUtf8().constData());
            continue;
        }
        QByteArray bytes = file.readAll();
        if (bytes.isEmpty()) {
            qDebug("Could not read file %s", path.toUtf8().constData());
            continue;
        }
        transfer.emplace_back(name, std::move(bytes));
    }

    // Files that were empty or unreadable are already left out, so the total is above zero
    // whenever WriteFile divides by it.
    qint64 total = 0;
    for (const auto& item : transfer)
        total += item.second.size();
    qint64 written = 0;
    int mark = 0;
    bool ok = true;
    QStringList kept;
    // A failed file does not stop the others, but it clears ok and so keeps the old files in
    // place.
    for (const auto& item : transfer) {
        if (WriteFile(item.first, item.second, total, &written, &mark))
            kept << item.first;
        else
            ok = false;
    }
    // Old files go only once the whole new set is on the device.
    if (ok)
        DeleteOthers(kept);
    return ok;
}

bool PelicaDatasheetTransfer::WriteFile(const QString& name, const QByteArray& bytes, qint64 total,
                                        qint64* written, int* mark)
{
    const QString path = kDeviceFolder + QLatin1Char('\\') + name;
    const quint16 handle = m_trellis.OpenDeviceFile(path, 100, 100, 1);
    if (handle == 0) {
        qDebug("Could not open file %s on the Pelica", path.toUtf8().constData());
        return false;
    }
    bool ok = true;
    for (int at = 0; at < bytes.size();) {
        const int chunk = std::min(kChunk, int(bytes.size()) - at);
        *written += chunk;
        // The mark spaces out the reports: after 1 percent is reported it stands at 6, and the
        // next report comes at 7 or more.
        const int percent = int(*written * 100 / total);
        if (percent > *mark) {
            m_device.ReportProgress(percent);
            *mark = percent + 5;
        }
        if (!m_trellis.WriteDeviceFile(handle, bytes.constData() + at, chunk)) {
            qDebug("Could not write file %s data to Pelica", path.toUtf8().constData());
            ok = false;
            break;
        }
        at += chunk;
    }
    // Reached after a failed write too, so an opened handle is closed on both paths.
    m_trellis.CloseDeviceFile(handle);
    return ok;
}

void PelicaDatasheetTransfer::DeleteOthers(const QStringList& kept)
{
    const quint16 directory = m_trellis.OpenDeviceFile(kDeviceFolder, 0, 0, 0);
    if (directory == 0)
        return;
    QStringList stale;
    // The limit ends the walk even if the device never stops handing out entries. Names are only
    // collected here and deleted after the folder is closed, so the listing does not change under
    // the walk.
    for (int i = 0; i < kMaxEntries; ++i) {
        const quint16 entry = m_trellis.GetDeviceFileStatus(directory);
        if (entry == 0)
            break;
        uchar record[kEntryRecordSize] = {};
        if (!m_trellis.ReadDeviceFileBlock(entry, record, false, false))
            break;
        const QString name = EntryName(record);
        if (name.isEmpty())
            continue;
        if (!IsPlainEntryName(name)) {
            // A name that would reach past the folder is none of its files.
            qDebug("Pelica datasheet folder lists an entry that is no file name of it: %s",
                   name.toUtf8().constData());
            continue;
        }
        // Case is ignored, so a file just written is not deleted because the device lists it in
        // other letters.
        if (!kept.contains(name, Qt::CaseInsensitive))
            stale << name;
    }
    m_trellis.CloseDeviceFile(directory);
    for (const QString& name : stale) {
        const QString path = kDeviceFolder + QLatin1Char('\\') + name;
        if (!m_trellis.DeleteDeviceFile(path))
            qDebug("Unable to delete existing sensor file on Pelica: %s", path.toUtf8().constData());
    }
}
