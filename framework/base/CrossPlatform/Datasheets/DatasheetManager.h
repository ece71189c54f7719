#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

class IKeyboardState;
class ZHWResourceInfo;

// One accepted sensor of the datasheet set, as the summary table keeps it.
struct SensorSummaryEntry
{
    int id = 0;
    // The first feeds the sensor's icon, the second its alternative icon;
    // both come from "IconID".
    int iconId = 0;
    int altIconId = 0;
    // major x 65536 + minor.
    int version = 0;
    int numInputs = 1;
    // The localised names, "?" + tag + "%1?" when the string tables lack them.
    QString name;
    QString listName;
    QString fileName;
    // A handle onto the Sensor element inside the manager's document.
    QDomElement element;
};

// Keeper of the installed datasheet set, the one XML file "datasheets.xml":
// every sensor's datasheet with its measurements, the interfaces and outputs,
// the unit groups, the generic measurements and the numbered sensor and
// interface groups. Loads the file once, keeps the document for the life of
// the process, summarises its sensors and answers the lookups of the sensor
// model, the interfaces, the data store and the resource information.
//
// Elements handed out are handles onto nodes of the one document, not copies:
// a caller that edits one edits the manager's document. The unit and
// generic-measurement indexes are taken when SummarizeSensors runs.
//
// Threads: GUI thread only; no lock. Queries must not run while
// SummarizeSensors loads the document.
class DatasheetManager
{
public:
    // (localised name, sensor id) as sensor lists offer them.
    using SensorListItem = QPair<QString, int>;

    // A manager with resource information of its own (tests and tools); it
    // touches no process-wide object except the language settings.
    DatasheetManager();
    // A manager that loads and names its sensors through these resources, and
    // binds itself to them for their datasheet questions.
    explicit DatasheetManager(ZHWResourceInfo& resources);
    ~DatasheetManager();
    DatasheetManager(const DatasheetManager&) = delete;
    DatasheetManager& operator=(const DatasheetManager&) = delete;

    // The process-wide manager, created on the first call with the process-wide
    // resource information; it lives until the process ends.
    static DatasheetManager* Instance();

    ZHWResourceInfo& GetResourceInfo() const { return *m_resources; }

    // The folder holding "datasheets.xml" and the string tables, instead of the
    // folder "Sensors" of the common resource folder (tests and tools); empty
    // goes back to that folder. Read by the next load.
    void SetDatasheetFolder(const QString& folder);
    // The folder the set was last loaded from, ending with "/".
    QString GetDatasheetFolder() const { return m_datasheetFolder; }
    // Where the Shift key is read (null: the window system's keyboard).
    void SetKeyboardState(std::unique_ptr<IKeyboardState> keyboard);
    // Back to a new manager's state: nothing loaded, empty caches, the default
    // folder and keyboard; also resets its resource information. For tests
    // that share the process-wide manager.
    void ResetForTests();

    // Loads the set when nothing is loaded yet and logs "mDatasheetPath = " with
    // the folder, or "datasheets.xml file not found"; each call tries again
    // while the file is missing or gave no root element. A malformed file keeps
    // what the XML reader took from it before the fault. Then rebuilds the
    // summary table and the indexes. Returns the number of summarised sensors.
    int SummarizeSensors();

    // The whole parsed set; without a root element until a load succeeds.
    const QDomDocument& GetDocument() const { return m_document; }
    // True once a datasheet set has been read (its root element exists).
    bool HasDatasheetSet() const { return !m_document.documentElement().isNull(); }

    // --- Sensors and groups ---
    // The first entry with that id, or null. Valid until the next SummarizeSensors.
    const SensorSummaryEntry* FindSensorEntry(int sensorId) const;
    // The entry's Sensor element; false, with the element untouched, when none.
    bool GetSensorDatasheet(int sensorId, QDomElement& datasheet) const;
    int GetSensorIconID(int sensorId) const;
    int GetSensorAltIconID(int sensorId) const;
    // The first Measurement child of a Sensor element with that "ID", or null.
    static QDomElement FindMeasurementElement(const QDomElement& sensor, int measurementId);

    // Whether the id lies in a range of the numbered SensorGroups/Group. While
    // Shift is held, group 8 is answered for group 9. A group that is missing
    // or malformed answers false and is logged, each time it is asked.
    bool IsSensorInGroup(int sensorId, int groupId);
    bool IsSensorEntryInGroup(const SensorSummaryEntry* entry, int groupId);
    // The same over InterfaceGroups, without Shift and without log lines.
    bool IsInterfaceInGroup(int interfaceId, int groupId);
    // Appends copies of the group's entries, sorted by the group's order.
    void CollectSensorsInGroup(int groupId, std::vector<SensorSummaryEntry>& entries);
    // Appends (name, id) of the group's sensors in the group's order; the list
    // is not cleared first.
    void ListSensors(int groupId, QVector<SensorListItem>& sensors);
    // Appends the ids of the sensors that the given probe sensors make up
    // together; always true.
    bool ListCompositeSensorCandidates(const QVector<int>& sensorIds, QVector<int>& candidates);

    // --- Interfaces, outputs and name tags ---
    bool GetInterfaceDatasheet(int interfaceId, QDomElement& datasheet) const;
    bool GetOutputDatasheet(int outputId, QDomElement& datasheet) const;
    // Appends ("NameTag", "ID") of the interfaces of an interface group.
    void ListInterfacesInGroup(int groupId, QVector<SensorListItem>& interfaces);
    QString GetSensorNameTag(int sensorId) const;
    QString GetSensorListNameTag(int sensorId) const;
    QString GetMeasurementNameTag(int sensorId, int measurementId) const;
    QString GetMeasurementUnitTypeTag(int sensorId, int measurementId) const;

    // --- Units (code = UnitGroup ID x 256 + Unit ID; -1 is no unit) ---
    // The code of the first unit with the tag, in document order; -1 when none.
    int GetUnitTypeFromTag(const QString& unitTag) const;
    QString GetUnitTag(int unitType) const;
    int GetUnitGroupIDFromTag(const QString& groupTag) const;
    int GetUnitGroupIDOfUnitTag(const QString& unitTag) const;
    // The units a measurement may be shown in: those of the unit's group, or of
    // its subset (a Group child named by subsetTag, the "enu" one preferred),
    // and the default among them. False, with no codes and default -1, when no
    // group holds the unit.
    bool GetUnitChoices(const QString& unitTag, const QString& subsetTag, QVector<int>& unitTypes,
                        int& defaultUnit) const;
    // The default and US-default display units of one sensor measurement. False
    // when the datasheet names none; the outputs may then hold partial values.
    bool GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit, int& usDefaultUnit) const;
    // x in the from unit is x * scale + offset in the to unit; false, with the
    // outputs untouched, across groups or when a unit has no Scale.
    bool GetUnitConversion(int fromUnit, int toUnit, double& scale, double& offset) const;
    // Clears both lists and fills them with the tags and codes of the units of
    // every UnitGroup with that tag; true when any unit was listed.
    bool ListUnitsInGroup(const QString& groupTag, QStringList& unitTags, QVector<int>& unitTypes) const;

    // --- Generic measurements ---
    int GetGenericMeasurementIDFromTag(const QString& tag) const;
    QString GetGenericMeasurementTag(int genericMeasurementId) const;
    // Clears both lists; every generic measurement's tag and id in document order.
    bool ListGenericMeasurements(QStringList& tags, QVector<int>& ids) const;
    // Clears both lists; with all, every generic measurement's id and unit group;
    // else each unit group once, with its Default-marked measurement or its first.
    bool ListGenericMeasurementUnitGroups(QVector<int>& ids, QStringList& unitGroups, bool all) const;

    // --- Measurement and constant lists of one sensor (appended, not cleared) ---
    bool GetSensorMeasurementList(int sensorId, QString& sensorName, QStringList& names,
                                  QVector<bool>& visible, QStringList& constantNames,
                                  QVector<double>& constantValues) const;
    // Only measurements offered in the timing mode; visible only for the kinds
    // (1 time, 2 speed or velocity, 4 acceleration) in the kind mask.
    bool GetSensorMeasurementListForTiming(int sensorId, int timingMode, int kindMask, QString& sensorName,
                                           QStringList& names, QVector<bool>& visible,
                                           QStringList& constantNames, QVector<double>& constantValues) const;
    bool GetSensorConstants(int sensorId, QVector<int>& ids, QStringList& names, QStringList& unitNames,
                            QVector<double>& values) const;

    // --- Raw datasheets and .sds files ---
    // Fills a sensor element (created by the caller in a document of its own)
    // from the binary datasheet bytes a sensor keeps or a ".sds" file holds,
    // rewritten into the installed set's form: tags for names and units,
    // visible and internal flags worked out, numbers rounded. The bytes are
    // treated as hostile. "FileName" is the file-name part of the path (empty
    // for a sensor's memory). False, with a log line, when the bytes are no
    // valid datasheet. Touches nothing of the manager: any thread.
    //
    // The tags made from a sensor's own names are in no string table unless
    // the maker put them there. A sensor built from the element falls back on
    // the literal "Name" (and its measurements on theirs) where a tag does not
    // resolve, so the readers of a sensor's memory keep the literal names
    // beside the tags; a file conversion drops them.
    enum class RawNames
    {
        Drop,
        Keep
    };
    static bool ImportRawDS(const QString& path, const QByteArray& rawDatasheet, QDomElement& sensor,
                            RawNames names = RawNames::Drop);
    // Imports a ".sds" file and saves the sensor element beside it, as the
    // path with ".xml" appended; no other file is written. Any thread.
    static bool ConvertSdsToXml(const QString& path);
    // Writes the document type line and the element in the datasheet layout
    // (fixed attribute order, CR LF); false when the file cannot be written.
    static bool SaveDatasheetXml(const QString& fileName, const QDomElement& element);
    // The loaded set's root element, saved as above.
    bool SaveDatasheetsXml(const QString& fileName) const;
    // Writes the ".sds" file of every sensor of the loaded set that names one
    // ("FileName", a plain name) into the output folder: exactly the bytes of
    // its binary datasheet. Logs "Building datasheets in " the folder, a line
    // per file and one per failure; a failed sensor leaves its old file and
    // the others are still built. False when any sensor failed. A developer
    // operation; the program never calls it.
    bool BuildSdsFilesFromXmlFile(const QString& outputFolder) const;

    // --- For the authors of the datasheet set (the program never calls them) ---
    // Logs what the loaded set lacks or leaves unused: sensors and
    // measurements without names, units or types, tags without string-table
    // texts or definitions, and table texts no tag uses. Without a loaded
    // set only "Failed to load datasheet", and false.
    bool ValidateDatasheet();
    // Tab-separated tables of every reported measurement and every unit group
    // (with localised unit names that two units share); false as above.
    bool DumpMeasurementInfo();
    bool DumpUnitGroupInfo();
    // 4 x channels + 3 for an interface of interface group 1 (or type 1024)
    // that the set describes; 0 otherwise.
    int GetInterfaceChannelSlotCount(int interfaceType);

private:
    friend class DatasheetUnits;
    struct UnitIndexEntry
    {
        int unitType = -1;
        int groupId = 0;
        QDomElement group;
    };
    using GroupCache = std::vector<QVector<int>>;

    void Load();
    void BuildIndexes();
    bool IsInGroup(int id, int groupId, GroupCache& cache, const QString& containerName,
                   const QString& listName, bool logErrors);
    int ResolveSensorGroup(int groupId) const;
    void SortByGroupOrder(int groupId, std::vector<SensorSummaryEntry>& entries);
    QDomElement FindSensorElement(int sensorId) const;
    QDomElement FindMeasurement(int sensorId, int measurementId) const;
    bool ListMeasurements(int sensorId, int timingMode, int kindMask, bool forTiming, QString& sensorName,
                          QStringList& names, QVector<bool>& visible, QStringList& constantNames,
                          QVector<double>& constantValues) const;

    // The language of the unit subsets' Locale lists.
    const QString m_languageCode;
    std::unique_ptr<ZHWResourceInfo> m_ownResources;
    ZHWResourceInfo* m_resources = nullptr;
    std::unique_ptr<IKeyboardState> m_keyboard;
    QString m_datasheetFolder;
    QDomDocument m_document;
    std::vector<SensorSummaryEntry> m_entries;
    GroupCache m_sensorGroups;
    GroupCache m_interfaceGroups;
    // First unit of each tag, first (group ID, unit ID) of each code, first
    // UnitGroup of each tag and first generic measurement of each tag.
    QHash<QString, UnitIndexEntry> m_unitsByTag;
    QHash<QPair<int, int>, QString> m_unitTags;
    QHash<QString, int> m_unitGroupsByTag;
    QHash<QString, int> m_genericByTag;
};
