#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVector>
#include <vector>

// One accepted sensor of the datasheet index, as the summary table keeps it.
struct SensorSummaryEntry
{
    int id = 0;
    int iconId = 0;
    int altIconId = 0;
    // major x 65536 + minor.
    int version = 0;
    int numInputs = 1;
    QString tag;
    QString listNameTag;
    QString fileName;
    // A handle onto the Sensor element inside the manager's document.
    QDomElement element;
};

// Process-wide keeper of the installed datasheet set "datasheets.xml": loads the
// index once, keeps the document for the life of the process and answers the
// sensor, group and unit queries the data store needs. GUI thread only; no lock.
class DatasheetManager
{
public:
    DatasheetManager() = default;
    DatasheetManager(const DatasheetManager&) = delete;
    DatasheetManager& operator=(const DatasheetManager&) = delete;

    // The process-wide manager, created on the first call.
    static DatasheetManager* Instance();

    // The folder holding "datasheets.xml", as the hardware resource
    // information supplies it; without one the next load reads the folder
    // "Sensors" of the common resource folder.
    void SetDatasheetFolder(const QString& folder) { m_pendingFolder = folder; }
    QString GetDatasheetFolder() const { return m_datasheetFolder; }

    // Loads the index when nothing is loaded yet (each call retries while the
    // file is missing), then rebuilds the summary table. Returns its size.
    int SummarizeSensors();

    // The whole parsed index; without a root element until a load succeeds.
    const QDomDocument& GetDocument() const { return m_document; }

    // The first entry with that id, or null. Valid until the next SummarizeSensors.
    const SensorSummaryEntry* FindSensorEntry(int sensorId) const;
    bool GetSensorDatasheet(int sensorId, QDomElement& datasheet) const;
    int GetSensorIconID(int sensorId) const;
    int GetSensorAltIconID(int sensorId) const;

    // Whether the sensor id lies in a range of the numbered SensorGroups/Group.
    // A group that is missing or malformed answers false and is logged.
    bool IsSensorInGroup(int sensorId, int groupId);
    bool IsInterfaceInGroup(int interfaceId, int groupId);

    // The default and US-default display units (unit codes) of one sensor
    // measurement, from its unit group and unit subset. False when the
    // datasheet names none; the outputs may then hold partial values.
    bool GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit, int& usDefaultUnit) const;

private:
    using GroupCache = std::vector<QVector<int>>;
    bool IsInGroup(int id, int groupId, GroupCache& cache, const QString& containerName,
                   const QString& listName, bool logErrors);

    QString m_pendingFolder;
    QString m_datasheetFolder;
    QDomDocument m_document;
    std::vector<SensorSummaryEntry> m_entries;
    GroupCache m_sensorGroups;
    GroupCache m_interfaceGroups;
};
