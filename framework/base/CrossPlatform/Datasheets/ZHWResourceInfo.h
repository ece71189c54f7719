#pragma once

#include "Datasheets/ZDatasheetStringsFile.h"

#include <QHash>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class DatasheetManager;

// The clickable rectangle of one channel on an interface's picture.
struct ChannelHitRect
{
    // Left, top, width and height in picture pixels.
    QRect rect;
    int id = 0;
};

// The picture of an interface and where its channels lie on it.
struct InterfaceImageInfo
{
    int interfaceId = 0;
    QString imagePath;
    QVector<ChannelHitRect> hitRects;
};

// Process-wide source of what the hardware layer shows or loads from the
// maker's installed resources: the datasheet, firmware and picture folders,
// sensor icons and interface pictures, the localised texts of sensors,
// measurements, units, symbols and interfaces (the datasheet string tables),
// and the localised unit and generic-measurement names mapped back to codes.
// A text that the current language's table lacks is the English one; a text
// that both lack comes back as its key between two "?" marks.
//
// Threads: none of its own and no lock. Filled on the GUI thread at start-up
// and on a language change; the lookups only read, except that the name
// tables are built on their first use and some lookups add empty entries.
class ZHWResourceInfo
{
public:
    // A localised unit or generic-measurement name mapped back to a unit code
    // and the generic measurement it belongs to.
    struct NameEntry
    {
        int unitType = -1;
        int genericMeasurementId = 0;
    };
    using NameTable = QHash<QString, NameEntry>;

    // Empty tables; the datasheet strings of the current language are read
    // from the datasheet folder.
    ZHWResourceInfo();
    // The same, but both loading passes read this one file instead.
    explicit ZHWResourceInfo(const QString& stringsFilePath);
    ~ZHWResourceInfo();
    ZHWResourceInfo(const ZHWResourceInfo&) = delete;
    ZHWResourceInfo& operator=(const ZHWResourceInfo&) = delete;

    // The process-wide object, created on the first call with empty tables;
    // it lives until the process ends.
    static ZHWResourceInfo* Instance();

    // The datasheet manager that answers this object's datasheet questions:
    // the one bound here (a manager binds itself to its resource information),
    // else the process-wide manager.
    void SetDatasheetManager(DatasheetManager* manager);
    // Unbinds the manager when it is the bound one (a manager going away).
    void ForgetDatasheetManager(const DatasheetManager* manager);
    DatasheetManager& GetDatasheetManager() const;

    // Puts the datasheet folder somewhere else than the folder "Sensors" of the
    // common resource folder (tests and tools); empty goes back to that folder.
    void SetDatasheetFolder(const QString& folder);
    // The language whose strings are loaded, instead of the one the language
    // settings chose (tests and tools); empty follows the language settings.
    void SetLanguageAbbreviation(const QString& abbreviation);
    // Back to the state of a new object: tables empty, no folder or language
    // of its own. For tests that share the process-wide object.
    void ResetForTests();

    // Empties every table, the name tables included, then loads the strings.
    void Reload();
    // Loads the string file of the current language into the tables of its
    // sections and the English file into the English tables, then rebuilds
    // the generic-measurement tag table and the device-model table. A file
    // that does not open is skipped.
    void LoadDatasheetStrings();

    // The common resource folder + "/Sensors/"; logs "commonResourceDir = "
    // and "mDatasheetFolderName = ". Empty while no common resource folder is
    // recorded, so nothing is ever read from the working folder or the root.
    QString GetSensorDataSheetPath() const;
    // The absolute form of the common resource folder + "/Firmware/"; empty
    // while no common resource folder is recorded.
    QString GetFirmwareDir() const;
    // The common resource folder + "/Images/Hardware/", as recorded (not made
    // absolute); empty while no common resource folder is recorded.
    QString GetHardwareImageDir() const;
    // GetHardwareImageDir + "Icon" + the sensor's icon number + ".ico"; empty
    // when the sensor is unknown or has icon number 0.
    QString GetSensorIconPath(int sensorId) const;
    // The same with the second icon number + 1000.
    QString GetSensorAltIconPath(int sensorId) const;
    // For the number 7 the path of "IconODT7.ico"; empty for any other number.
    QString GetIconOdtPath(int number) const;
    // The picture and channel rectangles of an interface type; false when the
    // datasheet set has no Interface element of that id.
    bool GetInterfaceImage(int interfaceId, InterfaceImageInfo& info) const;
    // The unit code of a sensor measurement's unit, found by its localised
    // name (0 when no unit has that name); false when the sensor or the
    // measurement is not in the datasheet set.
    bool GetMeasurementUnitType(int sensorId, int measurementId, int& unitType);
    // The first unit code of a generic measurement's unit group; false when
    // the generic measurement or its group is unknown.
    bool GetGenericMeasurementDefaultUnit(int genericMeasurementId, int& unitType);
    // Localised unit name -> (unit code, generic measurement of its group).
    const NameTable& GetUnitNameTable();
    // Localised generic-measurement name -> (first unit code of its group, id).
    const NameTable& GetGenericMeasurementNameTable();

    // Text lookups. A "marked" key is "?" + key + "?". The texts shown to the
    // user are the current language's, else the English ones (most languages
    // have no file of their own), else the fallback each lookup names; the
    // lookups named English read the English file only.
    // The interface text; the key itself when missing.
    QString GetInterfaceString(const QString& key) const;
    // The device-model name of an interface type; "IFace #" + id when missing.
    QString GetInterfaceName(int interfaceType) const;
    // The sensor text; "?" + tag + "%1?" when missing, ready for an argument.
    QString GetSensorString(const QString& tag) const;
    QString GetEnglishSensorString(const QString& tag) const;
    // The name of a sensor by its datasheet's "Tag"; "?sensor<id>?" when it
    // has no tag.
    QString GetSensorName(int sensorId) const;
    QString GetSensorListName(int sensorId) const;
    // Empty for an empty tag, else the text or the marked tag.
    QString GetMeasurementString(const QString& tag) const;
    QString GetEnglishMeasurementString(const QString& tag) const;
    // The name of a sensor measurement; "?sensor<id>:measurement<id>?" when
    // it has no tag.
    QString GetMeasurementName(int sensorId, int measurementId) const;
    QString GetSymbolString(const QString& tag) const;
    // As GetMeasurementString, but a missing "None" is an empty text.
    QString GetGenericMeasurementString(const QString& tag) const;
    QString GetGenericMeasurementName(int genericMeasurementId) const;
    // The lowest id (other than 0) whose generic measurement has the tag.
    bool FindGenericMeasurementId(const QString& tag, int& genericMeasurementId) const;
    // As GetMeasurementString, but a missing "Unitless" is an empty text.
    QString GetUnitString(const QString& tag) const;
    QString GetEnglishUnitString(const QString& tag) const;
    // The name of a unit code; empty for -1, 0 and the special codes, and
    // while no datasheet set is loaded; "?unit<group>:<index>?" when the
    // loaded datasheet set has no such unit.
    QString GetUnitName(int unitType) const;
    QString GetDescriptionString(const QString& tag) const;

    // The keys of one section's table, in ascending order.
    QStringList GetTableKeys(ZDatasheetStringsFile::Section section) const;

private:
    void ClearTables();
    QString GetLanguage() const;
    QString GetStringsFilePath(const QString& abbreviation) const;
    // The current language's text of a key, else the English one, else empty.
    QString ShownText(ZDatasheetStringsFile::Section section, const QString& key) const;
    QString MarkedText(const ZDatasheetStringsFile::Table& table, const QString& tag) const;
    // ShownText, or the marked tag when it is empty; empty for an empty tag.
    QString MarkedShownText(ZDatasheetStringsFile::Section section, const QString& tag) const;
    // A sensor's name by its tag; "?sensor<id>?" without a tag.
    QString SensorNameOfTag(int sensorId, const QString& tag) const;

    DatasheetManager* m_datasheets = nullptr;
    QString m_stringsFilePath;
    QString m_datasheetFolder;
    QString m_language;

    ZDatasheetStringsFile::Tables m_tables;
    // Every section of the English file.
    ZDatasheetStringsFile::Tables m_english;
    QHash<int, QString> m_deviceModels;
    QMap<int, QString> m_genericTags;
    NameTable m_unitNames;
    NameTable m_genericNames;
};
