/*
 * Turns each Sensor element that carries a FileName into a binary file in one folder. BuildFiles
 * walks the sensors and hands them to BuildOne, which parses the XML into an SdsDatasheet,
 * serialises it to bytes and writes those through a QSaveFile. A stage that fails logs its own
 * line and ends that sensor only; the loop goes on, and the failure shows in the single result at
 * the end.
 */
#include "Datasheets/DatasheetSdsBuild.h"

#include "Datasheets/SdsDatasheet.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QSaveFile>

namespace {

void LogLine(const QString& line)
{
    qDebug().noquote() << line;
}

// A name that stays inside the output folder.
bool IsPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

// One sensor's file; false, with its log line, when anything failed.
bool BuildOne(const QDomElement& sensor, const ZHWResourceInfo& strings, const QString& folder,
              const QString& fileName)
{
    SdsDatasheet datasheet;
    if (!datasheet.LoadFromXml(sensor, strings)) {
        LogLine(QStringLiteral("***** Failed to parse XML datasheet ***"));
        return false;
    }
    QByteArray bytes;
    if (!datasheet.WriteToBytes(bytes)) {
        LogLine(QStringLiteral("***** Failed to create raw datasheet ***"));
        return false;
    }
    // Constructing the QSaveFile creates nothing on disk. The name test stands before open() in
    // the condition, so a rejected name never reaches the file system.
    QSaveFile file(folder + fileName);
    if (!IsPlainFileName(fileName) || !file.open(QIODevice::WriteOnly)) {
        LogLine(QStringLiteral("***** Failed to open raw datasheet file ***"));
        return false;
    }
    // Zero bytes would pass the size comparison (0 == 0), hence the separate isEmpty test.
    // commit() comes last because it is what replaces the target.
    if (file.write(bytes) != bytes.size() || bytes.isEmpty() || !file.commit()) {
        file.cancelWriting();
        LogLine(QStringLiteral("***** Failed to write raw datasheet file ***"));
        return false;
    }
    return true;
}

} // namespace

bool DatasheetSdsBuild::BuildFiles(const QDomDocument& document, const ZHWResourceInfo& strings,
                                   const QString& outputFolder)
{
    QString folder = QDir::fromNativeSeparators(outputFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    LogLine(QStringLiteral("Building datasheets in %1").arg(folder));
    bool allBuilt = true;
    const QDomElement sensors = document.documentElement().firstChildElement(QStringLiteral("Sensors"));
    for (QDomElement sensor = sensors.firstChildElement(QStringLiteral("Sensor")); !sensor.isNull();
         sensor = sensor.nextSiblingElement(QStringLiteral("Sensor"))) {
        const QString fileName = sensor.attribute(QStringLiteral("FileName"));
        // A sensor without a file name is skipped and doesn't count as a failure.
        if (fileName.isEmpty())
            continue;
        LogLine(QStringLiteral("Building datasheet file %1").arg(fileName));
        if (!BuildOne(sensor, strings, folder, fileName))
            allBuilt = false;
    }
    return allBuilt;
}
