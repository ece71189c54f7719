#include "Datasheets/DatasheetManager.h"

#include "Foundation/ZApplicationPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <memory>

namespace {

// An int attribute of the datasheet format: blanks allowed, absent or
// unparsable reads as the default.
int ReadInt(const QDomElement& element, const QString& name, int absent = 0)
{
    if (!element.hasAttribute(name))
        return absent;
    bool ok = false;
    const int value = element.attribute(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// "major.minor" from the first four characters: major x 65536 + minor; any
// character other than a digit or the first "." is skipped.
int PackVersion(const QString& text)
{
    int major = 0;
    int minor = 0;
    bool afterDot = false;
    const QString head = text.left(4);
    for (const QChar c : head) {
        if (c == QLatin1Char('.') && !afterDot) {
            afterDot = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            int& part = afterDot ? minor : major;
            part = part * 10 + (c.unicode() - '0');
        }
    }
    return major * 65536 + minor;
}

int UnitCode(int groupId, const QDomElement& unit)
{
    return groupId * 256 + ReadInt(unit, QStringLiteral("ID"));
}

} // namespace

DatasheetManager* DatasheetManager::Instance()
{
    static const std::unique_ptr<DatasheetManager> instance(new DatasheetManager());
    return instance.get();
}

int DatasheetManager::SummarizeSensors()
{
    m_entries.clear();
    if (m_document.documentElement().isNull()) {
        m_datasheetFolder = m_pendingFolder;
        if (m_datasheetFolder.isEmpty() && !GetCommonResourcePath().isEmpty())
            m_datasheetFolder = QDir(GetCommonResourcePath()).filePath(QStringLiteral("Sensors"));
        qDebug() << "mDatasheetPath = " << m_datasheetFolder;
        QFile file(QDir(m_datasheetFolder).filePath(QStringLiteral("datasheets.xml")));
        // Without a folder there is nothing to read: never fall back to the
        // working folder.
        if (!m_datasheetFolder.isEmpty() && file.open(QIODevice::ReadOnly)) {
            QString error;
            int line = 0;
            if (!m_document.setContent(&file, &error, &line))
                qDebug() << "datasheets.xml could not be read:" << error << "at line" << line;
        } else {
            qDebug() << "datasheets.xml file not found";
        }
    }
    const QDomElement sensors = m_document.documentElement().firstChildElement(QStringLiteral("Sensors"));
    for (QDomElement sensor = sensors.firstChildElement(QStringLiteral("Sensor")); !sensor.isNull();
         sensor = sensor.nextSiblingElement(QStringLiteral("Sensor"))) {
        SensorSummaryEntry entry;
        entry.id = ReadInt(sensor, QStringLiteral("ID"));
        if (entry.id == 0)
            continue;
        entry.iconId = ReadInt(sensor, QStringLiteral("IconID"));
        entry.altIconId = entry.iconId;
        entry.version = PackVersion(sensor.attribute(QStringLiteral("Version")));
        entry.numInputs = ReadInt(sensor, QStringLiteral("NumInputs"), 1);
        entry.tag = sensor.attribute(QStringLiteral("Tag"));
        entry.listNameTag = sensor.attribute(QStringLiteral("ListNameTag"));
        entry.fileName = sensor.attribute(QStringLiteral("FileName"));
        entry.element = sensor;
        m_entries.push_back(entry);
    }
    return static_cast<int>(m_entries.size());
}

const SensorSummaryEntry* DatasheetManager::FindSensorEntry(int sensorId) const
{
    for (const SensorSummaryEntry& entry : m_entries) {
        if (entry.id == sensorId)
            return &entry;
    }
    return nullptr;
}

bool DatasheetManager::GetSensorDatasheet(int sensorId, QDomElement& datasheet) const
{
    const SensorSummaryEntry* entry = FindSensorEntry(sensorId);
    if (entry == nullptr)
        return false;
    datasheet = entry->element;
    return true;
}

int DatasheetManager::GetSensorIconID(int sensorId) const
{
    const SensorSummaryEntry* entry = FindSensorEntry(sensorId);
    return entry != nullptr ? entry->iconId : 0;
}

int DatasheetManager::GetSensorAltIconID(int sensorId) const
{
    const SensorSummaryEntry* entry = FindSensorEntry(sensorId);
    return entry != nullptr ? entry->altIconId : 0;
}

bool DatasheetManager::IsSensorInGroup(int sensorId, int groupId)
{
    return IsInGroup(sensorId, groupId, m_sensorGroups, QStringLiteral("SensorGroups"),
                     QStringLiteral("SensorIDs"), true);
}

bool DatasheetManager::IsInterfaceInGroup(int interfaceId, int groupId)
{
    return IsInGroup(interfaceId, groupId, m_interfaceGroups, QStringLiteral("InterfaceGroups"),
                     QStringLiteral("InterfaceIDs"), false);
}

bool DatasheetManager::IsInGroup(int id, int groupId, GroupCache& cache, const QString& containerName,
                                 const QString& listName, bool logErrors)
{
    const QVector<int>* ranges = nullptr;
    for (const QVector<int>& group : cache) {
        if (group.first() == groupId) {
            ranges = &group;
            break;
        }
    }
    if (ranges == nullptr) {
        const QDomElement container = m_document.documentElement().firstChildElement(containerName);
        QDomElement group = container.firstChildElement(QStringLiteral("Group"));
        while (!group.isNull() && ReadInt(group, QStringLiteral("ID")) != groupId)
            group = group.nextSiblingElement(QStringLiteral("Group"));
        if (group.isNull()) {
            if (logErrors)
                qDebug().noquote() << QStringLiteral("Could not find sensor Group ID %1").arg(groupId);
            return false;
        }
        const QStringList items = group.attribute(listName).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (items.isEmpty()) {
            if (logErrors)
                qDebug().noquote() << QStringLiteral("Sensor Group ID %1 was empty").arg(groupId);
            return false;
        }
        QVector<int> parsed{groupId};
        for (int i = 0; i < items.size(); ++i) {
            const QStringList parts = items[i].split(QLatin1Char('-'), Qt::SkipEmptyParts);
            if (parts.size() != 1 && parts.size() != 2) {
                if (logErrors)
                    qDebug().noquote() << QStringLiteral("Sensor Group ID %1, item %2 format was invalid")
                                              .arg(groupId)
                                              .arg(i);
                return false;
            }
            bool lowOk = false;
            bool highOk = false;
            const int low = parts.first().trimmed().toInt(&lowOk);
            const int high = parts.last().trimmed().toInt(&highOk);
            if (!lowOk || !highOk) {
                if (logErrors)
                    qDebug().noquote() << QStringLiteral("Sensor Group ID %1, item %2 number was invalid")
                                              .arg(groupId)
                                              .arg(i);
                return false;
            }
            parsed << low << high;
        }
        cache.push_back(parsed);
        ranges = &cache.back();
    }
    for (int i = 1; i + 1 < ranges->size(); i += 2) {
        if ((*ranges)[i] <= id && id <= (*ranges)[i + 1])
            return true;
    }
    return false;
}

bool DatasheetManager::GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                                           int& usDefaultUnit) const
{
    const QDomElement root = m_document.documentElement();
    const QDomElement units = root.firstChildElement(QStringLiteral("Units"));
    const QString unitName = QStringLiteral("Unit");
    QString defaultTag;
    QString usTag;
    bool defaultFound = false;
    bool usFound = false;

    for (QDomElement sensor =
             root.firstChildElement(QStringLiteral("Sensors")).firstChildElement(QStringLiteral("Sensor"));
         !sensor.isNull(); sensor = sensor.nextSiblingElement(QStringLiteral("Sensor"))) {
        if (ReadInt(sensor, QStringLiteral("ID")) != sensorId)
            continue;
        for (QDomElement measurement = sensor.firstChildElement(QStringLiteral("Measurement"));
             !measurement.isNull();
             measurement = measurement.nextSiblingElement(QStringLiteral("Measurement"))) {
            if (ReadInt(measurement, QStringLiteral("ID")) != measurementId)
                continue;
            const QString unitTag = measurement.attribute(QStringLiteral("UnitType"));
            const QString subsetTag = measurement.attribute(QStringLiteral("UnitGroup"));
            for (QDomElement group = units.firstChildElement(QStringLiteral("UnitGroup")); !group.isNull();
                 group = group.nextSiblingElement(QStringLiteral("UnitGroup"))) {
                int count = 0;
                for (QDomElement unit = group.firstChildElement(unitName); !unit.isNull();
                     unit = unit.nextSiblingElement(unitName)) {
                    if (unit.attribute(QStringLiteral("Tag")) != unitTag)
                        continue;
                    const int groupId = ReadInt(group, QStringLiteral("ID"));
                    if (!subsetTag.isEmpty()) {
                        for (QDomElement subset = group.firstChildElement(QStringLiteral("Group"));
                             !subset.isNull(); subset = subset.nextSiblingElement(QStringLiteral("Group"))) {
                            if (subset.attribute(QStringLiteral("Tag")) != subsetTag)
                                continue;
                            if (subset.hasAttribute(QStringLiteral("Locale"))) {
                                if (subset.attribute(QStringLiteral("Locale")) == QLatin1String("usc")) {
                                    usTag = subset.attribute(QStringLiteral("Default"));
                                    usFound = true;
                                }
                            } else {
                                defaultTag = subset.attribute(QStringLiteral("Default"));
                                defaultFound = true;
                                if (!usFound) {
                                    usTag = defaultTag;
                                    usFound = true;
                                }
                            }
                        }
                    }
                    if (!usFound && group.hasAttribute(QStringLiteral("USDefault"))) {
                        usTag = group.attribute(QStringLiteral("USDefault"));
                        usFound = true;
                    }
                    if (!defaultFound && group.hasAttribute(QStringLiteral("Default"))) {
                        defaultTag = group.attribute(QStringLiteral("Default"));
                        defaultFound = true;
                    }
                    const int firstCode = UnitCode(groupId, group.firstChildElement(unitName));
                    if (!usFound) {
                        usDefaultUnit = firstCode;
                        ++count;
                    }
                    if (!defaultFound) {
                        defaultUnit = firstCode;
                        if (++count >= 2)
                            return true;
                    }
                    for (QDomElement candidate = group.firstChildElement(unitName); !candidate.isNull();
                         candidate = candidate.nextSiblingElement(unitName)) {
                        const QString tag = candidate.attribute(QStringLiteral("Tag"));
                        if (usFound && tag == usTag) {
                            usDefaultUnit = UnitCode(groupId, candidate);
                            if (++count >= 2)
                                return true;
                        }
                        if (defaultFound && tag == defaultTag) {
                            defaultUnit = UnitCode(groupId, candidate);
                            if (++count >= 2)
                                return true;
                        }
                    }
                }
            }
        }
    }
    return false;
}
