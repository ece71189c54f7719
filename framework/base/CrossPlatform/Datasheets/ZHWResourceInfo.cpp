/*
 * Turns datasheet tags, ids and codes into texts and file paths, and localised names back into
 * codes. LoadDatasheetStrings fills one set of section tables for the current language and one for
 * English, then derives the generic-measurement tags and the device-model names. Lookups of shown
 * texts go through ShownText, which tries the language first and English second; their callers
 * supply the fallback when both are empty. The reverse lookups use two name tables that are built
 * on first use from the same strings and kept until ClearTables empties them. Strings must
 * therefore be loaded before texts are asked for, and a new language or folder reaches the tables
 * only through another load.
 */
#include "Datasheets/ZHWResourceInfo.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ResourceFileLookup.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"

#include <QDebug>
#include <QDir>
#include <algorithm>
#include <memory>

namespace {

const QString kMarker = QStringLiteral("?");
const QString kDatasheetFolderName = QStringLiteral("Sensors");
const QString kEnglish = QStringLiteral("enu");

// Interface type -> key of its device-model name in the interface strings.
struct DeviceModel
{
    int type;
    const char* key;
};
// The numbers have gaps: 14, 15 and 1045, for example, have no row, so GetInterfaceName answers
// "IFace #14" for 14. A key must match its entry in the interface section exactly, spaces
// included, and stay within Latin-1 because it is converted with fromLatin1.
const DeviceModel kDeviceModels[] = {
    {0, "NoInterface"},
    {1, "DigitalAdapter"},
    {2, "AnalogAdapter"},
    {3, "Tendril"},
    {4, "Dynamo"},
    {5, "Roamer"},
    {6, "Pelica"},
    {7, "FlintLink"},
    {8, "FlintVesk"},
    {9, "Granite"},
    {10, "Basalt"},
    {11, "DigitalFunctionGenerator"},
    {12, "OceanOptics"},
    {13, "Quartz"},
    {16, "FlintLinkAir"},
    {17, "Skytether2"},
    {18, "OhausBalance"},
    {19, "ForceAccel"},
    {20, "NorvaSpectrometer"},
    {21, "Polarimeter"},
    {22, "Shale"},
    {23, "OnBoardSensors"},
    {24, "WirelessHeartRate"},
    {25, "Flint Vantage"},
    {1024, "Skytether3"},
    {1025, "WirelessTemperature"},
    {1026, "WirelessPH"},
    {1027, "WirelessPressure"},
    {1028, "WirelessForceAccel"},
    {1029, "Rollerkit"},
    {1030, "WirelessLight"},
    {1031, "WirelessVoltage"},
    {1032, "WirelessCurrent"},
    {1033, "WirelessConductivity"},
    {1034, "WirelessCO2"},
    {1035, "WirelessCurrentModule"},
    {1036, "WirelessWeather"},
    {1037, "WirelessLightSource"},
    {1038, "WirelessColorimeter"},
    {1039, "WirelessLoadCell"},
    {1040, "WirelessBloodPressure"},
    {1041, "WirelessRotaryMotion"},
    {1042, "WirelessMotion"},
    {1043, "WirelessDropCounter"},
    {1044, "WirelessMagField"},
    {1046, "WirelessFastRespTemp"},
};

// Codes whose bits 8-15 are 0x80 name no unit (the user-defined unit and its
// kin), as the data store's unit registry counts them.
bool IsSpecialUnit(int unitType)
{
    // The low 16 bits are read as a signed number, and -32512 is 0x8100. So 0x8000 to 0x80FF
    // become -32768 to -32513 and pass, while 0x8100 itself and everything from 0 to 0x7FFF fail.
    // Bits above the low 16 are ignored.
    return qint16(quint16(unitType & 0xFFFF)) < -32512;
}

QString Marked(const QString& key)
{
    return kMarker + key + kMarker;
}

// The text of a key, or an empty text when the table lacks it.
QString Text(const ZDatasheetStringsFile::Table& table, const QString& key)
{
    // Uses value() and not operator[], which would add an empty entry for an absent key and so
    // make it appear in GetTableKeys.
    return table.value(key);
}

} // namespace

ZHWResourceInfo::ZHWResourceInfo() = default;

ZHWResourceInfo::ZHWResourceInfo(const QString& stringsFilePath) : m_stringsFilePath(stringsFilePath) {}

ZHWResourceInfo::~ZHWResourceInfo() = default;

ZHWResourceInfo* ZHWResourceInfo::Instance()
{
    // A function-local static is initialised once even if several threads make the first call
    // together. The unique_ptr keeps ownership, so callers must not delete the returned pointer.
    static const std::unique_ptr<ZHWResourceInfo> instance(new ZHWResourceInfo());
    return instance.get();
}

void ZHWResourceInfo::SetDatasheetManager(DatasheetManager* manager)
{
    // The pointer is borrowed, so a bound manager has to be unbound through ForgetDatasheetManager
    // before it is destroyed; otherwise GetDatasheetManager would return a dangling reference.
    m_datasheets = manager;
}

void ZHWResourceInfo::ForgetDatasheetManager(const DatasheetManager* manager)
{
    // The comparison matters when a second manager has been bound in the meantime: the first one
    // going away must not unbind its successor.
    if (m_datasheets == manager)
        m_datasheets = nullptr;
}

DatasheetManager& ZHWResourceInfo::GetDatasheetManager() const
{
    return m_datasheets != nullptr ? *m_datasheets : *DatasheetManager::Instance();
}

void ZHWResourceInfo::SetDatasheetFolder(const QString& folder)
{
    // Only stores the folder. Tables already filled from another folder stay as they are until the
    // strings are loaded again; the same holds for the language set below.
    m_datasheetFolder = folder;
}

void ZHWResourceInfo::SetLanguageAbbreviation(const QString& abbreviation)
{
    m_language = abbreviation;
}

void ZHWResourceInfo::ResetForTests()
{
    // The bound datasheet manager and the strings file given to the constructor are kept, so a
    // later load still uses them.
    m_datasheetFolder.clear();
    m_language.clear();
    ClearTables();
}

void ZHWResourceInfo::ClearTables()
{
    for (ZDatasheetStringsFile::Table& table : m_tables)
        table.clear();
    for (ZDatasheetStringsFile::Table& table : m_english)
        table.clear();
    // These four are derived from the string tables and the datasheets, so they go together with
    // them. The name tables matter most: their getters rebuild only when they find them empty, and
    // a table left filled would go on mapping names of the former language.
    m_deviceModels.clear();
    m_genericTags.clear();
    m_unitNames.clear();
    m_genericNames.clear();
}

// ---------------------------------------------------------------------------
// Loading the strings

void ZHWResourceInfo::Reload()
{
    // Clearing comes first because a strings file that does not open is skipped, and the former
    // language's texts would then remain. LoadDatasheetStrings does not empty the name tables
    // itself, so a change of language should come through here.
    ClearTables();
    LoadDatasheetStrings();
}

QString ZHWResourceInfo::GetLanguage() const
{
    // An abbreviation set on this object wins over the language settings.
    if (!m_language.isEmpty())
        return m_language;
    const QString chosen = ZLocaleSettings::GetInstance().GetLanguageAbbreviation();
    // Before a language is chosen the texts are English.
    return chosen.isEmpty() ? kEnglish : chosen;
}

QString ZHWResourceInfo::GetStringsFilePath(const QString& abbreviation) const
{
    // A fixed strings file ignores the abbreviation, so the language pass and the English pass
    // both get this same path.
    if (!m_stringsFilePath.isEmpty())
        return m_stringsFilePath;
    const QString folder = GetSensorDataSheetPath();
    if (folder.isEmpty())
        return QString();
    // For the abbreviation "enu" the name looked for is "DatasheetStrings_enu.txt".
    return FindResourcePath(folder,
                            QStringLiteral("DatasheetStrings_") + abbreviation + QStringLiteral(".txt"));
}

void ZHWResourceInfo::LoadDatasheetStrings()
{
    const QString language = GetLanguage();
    const QString path = GetStringsFilePath(language);
    const bool read = !path.isEmpty() && ZDatasheetStringsFile::Read(path, m_tables);
    if (read && language == kEnglish) {
        // One read serves both sets when the language is English. The copy is independent, so the
        // empty entries that the name lookups later add to m_tables do not show up in m_english.
        m_english = m_tables;
    } else {
        // The English texts of a binary datasheet come from the English file,
        // whatever the user's language; they also stand in for the texts the
        // language's own file lacks (most languages have no file at all).
        const QString englishPath = GetStringsFilePath(kEnglish);
        if (!englishPath.isEmpty())
            ZDatasheetStringsFile::Read(englishPath, m_english);
    }

    m_genericTags.clear();
    QStringList tags;
    QVector<int> ids;
    GetDatasheetManager().ListGenericMeasurements(tags, ids);
    for (int i = 0; i < ids.size(); ++i) {
        // The tags and ids are parallel lists. When an id occurs twice, its first tag is kept,
        // whereas a plain insert would let the last one win.
        if (!m_genericTags.contains(ids[i]))
            m_genericTags.insert(ids[i], tags[i]);
    }

    m_deviceModels.clear();
    // Has to follow the reading of both files, since ShownText looks in m_tables and m_english. A
    // model without a text in either is stored with an empty one, which GetInterfaceName treats
    // like an unknown type.
    for (const DeviceModel& model : kDeviceModels)
        m_deviceModels.insert(
            model.type, ShownText(ZDatasheetStringsFile::InterfaceSection, QString::fromLatin1(model.key)));
}

// ---------------------------------------------------------------------------
// Folders, icons and pictures

QString ZHWResourceInfo::GetSensorDataSheetPath() const
{
    const QString common = GetCommonResourcePath();
    qDebug().noquote() << QStringLiteral("commonResourceDir = ") + common;
    qDebug().noquote() << QStringLiteral("mDatasheetFolderName = ") + kDatasheetFolderName;
    // The folder set on this object is used even when no common resource folder is recorded.
    // Callers append file names directly, so the result must end in a slash: "/tmp/ds" becomes
    // "/tmp/ds/", and "/tmp/ds/" stays unchanged.
    if (!m_datasheetFolder.isEmpty())
        return m_datasheetFolder.endsWith(QLatin1Char('/')) ? m_datasheetFolder
                                                            : m_datasheetFolder + QLatin1Char('/');
    if (common.isEmpty())
        return QString();
    return FindResourcePath(common, kDatasheetFolderName + QLatin1Char('/'));
}

QString ZHWResourceInfo::GetFirmwareDir() const
{
    const QString common = GetCommonResourcePath();
    if (common.isEmpty())
        return QString();
    // absolutePath() gives the directory without a trailing slash, so one is added for callers
    // that append a file name.
    return QDir(FindResourcePath(common, QStringLiteral("Firmware"))).absolutePath() + QLatin1Char('/');
}

QString ZHWResourceInfo::GetHardwareImageDir() const
{
    const QString common = GetCommonResourcePath();
    if (common.isEmpty())
        return QString();
    return FindResourcePath(common, QStringLiteral("Images/Hardware/"));
}

QString ZHWResourceInfo::GetSensorIconPath(int sensorId) const
{
    const int icon = GetDatasheetManager().GetSensorIconID(sensorId);
    const QString folder = GetHardwareImageDir();
    // Icon number 0 stands for "no icon". The folder is tested too, because an empty one would
    // leave a bare file name that resolves against the working folder.
    if (icon == 0 || folder.isEmpty())
        return QString();
    return FindResourcePath(folder, QStringLiteral("Icon%1.ico").arg(icon));
}

QString ZHWResourceInfo::GetSensorAltIconPath(int sensorId) const
{
    const int icon = GetDatasheetManager().GetSensorAltIconID(sensorId);
    const QString folder = GetHardwareImageDir();
    if (icon == 0 || folder.isEmpty())
        return QString();
    // Alternative icons share the folder and are told apart by the offset: number 42 gives
    // "Icon1042.ico". The sum is made in 64 bits so that a number near the top of the int range
    // cannot overflow.
    return FindResourcePath(folder, QStringLiteral("Icon%1.ico").arg(qint64(icon) + 1000));
}

QString ZHWResourceInfo::GetIconOdtPath(int number) const
{
    const QString folder = GetHardwareImageDir();
    if (number != 7 || folder.isEmpty())
        return QString();
    return FindResourcePath(folder, QStringLiteral("IconODT7.ico"));
}

bool ZHWResourceInfo::GetInterfaceImage(int interfaceId, InterfaceImageInfo& info) const
{
    // The id is filled in even when the method then returns false; the path and rectangles are
    // left untouched in that case.
    info.interfaceId = interfaceId;
    QDomElement element;
    if (!GetDatasheetManager().GetInterfaceDatasheet(interfaceId, element))
        return false;
    const QString folder = GetHardwareImageDir();
    const QString image = element.attribute(QStringLiteral("Image"));
    // The lookup runs only when both parts are present. With one part missing the path is just the
    // other part, so an interface without an "Image" attribute gets the folder itself.
    info.imagePath = folder.isEmpty() || image.isEmpty() ? folder + image : FindResourcePath(folder, image);
    for (QDomElement channel = element.firstChildElement(QStringLiteral("Channel")); !channel.isNull();
         channel = channel.nextSiblingElement(QStringLiteral("Channel"))) {
        const QStringList parts = channel.attribute(QStringLiteral("HitRect")).split(QLatin1Char(','));
        // A channel whose "HitRect" is absent or does not have exactly four parts is left out, and
        // the remaining channels are still read.
        if (parts.size() != 4)
            continue;
        ChannelHitRect hit;
        // The text "10, 20, 30, 40" gives a rectangle at x 10, y 20, 30 wide and 40 high. A part
        // that is not a number counts as 0, because toInt() returns 0 on failure.
        hit.rect = QRect(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt(),
                         parts[3].trimmed().toInt());
        hit.id = channel.attribute(QStringLiteral("ID")).trimmed().toInt();
        // Rectangles are added to those already in info, so the caller should pass a fresh object
        // for each interface.
        info.hitRects.append(hit);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Unit and generic-measurement names back to codes

const ZHWResourceInfo::NameTable& ZHWResourceInfo::GetUnitNameTable()
{
    // The table is kept between calls. If a build yields no name, for example before any strings
    // are loaded, it stays empty and the next call tries again.
    if (!m_unitNames.isEmpty())
        return m_unitNames;
    const DatasheetManager& datasheets = GetDatasheetManager();
    // A non-const reference, because operator[] below is meant to add the missing tags to this
    // table.
    ZDatasheetStringsFile::Table& units = m_tables[ZDatasheetStringsFile::UnitSection];
    QVector<int> genericIds;
    QStringList unitGroups;
    datasheets.ListGenericMeasurementUnitGroups(genericIds, unitGroups, false);
    for (int i = 0; i < genericIds.size(); ++i) {
        QStringList unitTags;
        QVector<int> unitTypes;
        datasheets.ListUnitsInGroup(unitGroups[i], unitTags, unitTypes);
        for (int j = 0; j < unitTags.size(); ++j) {
            // A tag without a text is noted, so the validation lists it; the
            // English name stands in for a text the language lacks.
            const QString own = units[unitTags[j]];
            const QString text =
                own.isEmpty() ? Text(m_english[ZDatasheetStringsFile::UnitSection], unitTags[j]) : own;
            // Empty names are kept out, so looking up an empty text finds nothing. When two units
            // share a name, insert() replaces the earlier entry and the unit listed last wins.
            if (!text.isEmpty())
                m_unitNames.insert(text, NameEntry{unitTypes[j], genericIds[i]});
        }
    }
    return m_unitNames;
}

const ZHWResourceInfo::NameTable& ZHWResourceInfo::GetGenericMeasurementNameTable()
{
    // Without generic tags no id could be turned into a name, so nothing is built until
    // LoadDatasheetStrings has filled them.
    if (!m_genericNames.isEmpty() || m_genericTags.isEmpty())
        return m_genericNames;
    const DatasheetManager& datasheets = GetDatasheetManager();
    ZDatasheetStringsFile::Table& generics = m_tables[ZDatasheetStringsFile::GenericMeasurementSection];
    QVector<int> genericIds;
    QStringList unitGroups;
    datasheets.ListGenericMeasurementUnitGroups(genericIds, unitGroups, true);
    for (int i = 0; i < genericIds.size(); ++i) {
        QStringList unitTags;
        QVector<int> unitTypes;
        // Skipping an unknown group also protects unitTypes.first() below, which requires a
        // non-empty list; a true result is taken to mean at least one unit.
        if (!datasheets.ListUnitsInGroup(unitGroups[i], unitTags, unitTypes))
            continue;
        const QString tag = m_genericTags.value(genericIds[i]);
        const QString own = generics[tag];
        const QString text =
            own.isEmpty() ? Text(m_english[ZDatasheetStringsFile::GenericMeasurementSection], tag) : own;
        if (!text.isEmpty())
            m_genericNames.insert(text, NameEntry{unitTypes.first(), genericIds[i]});
    }
    return m_genericNames;
}

// Goes from the measurement's "UnitType" tag to its shown text and from there to the code in the
// unit name table. The code therefore depends on the loaded strings, and units with the same text
// get the same code. When the result is false, unitType is not changed.
bool ZHWResourceInfo::GetMeasurementUnitType(int sensorId, int measurementId, int& unitType)
{
    QDomElement sensor;
    if (!GetDatasheetManager().GetSensorDatasheet(sensorId, sensor))
        return false;
    const QDomElement measurement = DatasheetManager::FindMeasurementElement(sensor, measurementId);
    if (measurement.isNull())
        return false;
    const QString name = GetUnitString(measurement.attribute(QStringLiteral("UnitType")));
    const NameTable& names = GetUnitNameTable();
    const auto found = names.constFind(name);
    // A tag without a text arrives here marked or empty, matches no name and gives 0, which
    // GetUnitName shows as no unit.
    unitType = found == names.constEnd() ? 0 : found->unitType;
    return true;
}

// Works by name like GetMeasurementUnitType, but an unmatched name is a failure here and leaves
// unitType unchanged.
bool ZHWResourceInfo::GetGenericMeasurementDefaultUnit(int genericMeasurementId, int& unitType)
{
    const auto tag = m_genericTags.constFind(genericMeasurementId);
    if (tag == m_genericTags.constEnd())
        return false;
    // An absent key is noted with an empty text, as the name table notes it.
    m_tables[ZDatasheetStringsFile::GenericMeasurementSection][*tag];
    // The unmarked text is used because the name table is keyed by plain texts with the same
    // English fallback. An empty text is never a key there, so it ends in the false return below.
    const QString text = ShownText(ZDatasheetStringsFile::GenericMeasurementSection, *tag);
    const NameTable& names = GetGenericMeasurementNameTable();
    const auto found = names.constFind(text);
    if (found == names.constEnd())
        return false;
    unitType = found->unitType;
    return true;
}

// ---------------------------------------------------------------------------
// Text lookups

QString ZHWResourceInfo::ShownText(ZDatasheetStringsFile::Section section, const QString& key) const
{
    // An entry that exists but is empty counts as missing, so the empty entries noted by the name
    // tables still fall back to English.
    const QString text = Text(m_tables[size_t(section)], key);
    return text.isEmpty() ? Text(m_english[size_t(section)], key) : text;
}

QString ZHWResourceInfo::MarkedText(const ZDatasheetStringsFile::Table& table, const QString& tag) const
{
    if (tag.isEmpty())
        return QString();
    const QString text = Text(table, tag);
    return text.isEmpty() ? Marked(tag) : text;
}

QString ZHWResourceInfo::MarkedShownText(ZDatasheetStringsFile::Section section, const QString& tag) const
{
    if (tag.isEmpty())
        return QString();
    const QString text = ShownText(section, tag);
    return text.isEmpty() ? Marked(tag) : text;
}

QString ZHWResourceInfo::GetInterfaceString(const QString& key) const
{
    // The key comes back without markers, unlike the other lookups, so a missing interface text
    // shows as its plain key.
    const QString text = ShownText(ZDatasheetStringsFile::InterfaceSection, key);
    return text.isEmpty() ? key : text;
}

QString ZHWResourceInfo::GetInterfaceName(int interfaceType) const
{
    const QString text = m_deviceModels.value(interfaceType);
    return text.isEmpty() ? QStringLiteral("IFace #%1").arg(interfaceType) : text;
}

QString ZHWResourceInfo::GetSensorString(const QString& tag) const
{
    const QString text = ShownText(ZDatasheetStringsFile::SensorSection, tag);
    // The "%1" is kept inside the markers so that a caller's arg() still has a place to fill: the
    // missing tag "Temp" gives "?Temp%1?", and arg(5) turns that into "?Temp5?".
    return text.isEmpty() ? kMarker + tag + QStringLiteral("%1") + kMarker : text;
}

QString ZHWResourceInfo::GetEnglishSensorString(const QString& tag) const
{
    const QString text = Text(m_english[ZDatasheetStringsFile::SensorSection], tag);
    return text.isEmpty() ? Marked(tag) : text;
}

QString ZHWResourceInfo::SensorNameOfTag(int sensorId, const QString& tag) const
{
    // The id replaces the tag in the marker, since an empty tag would otherwise yield an empty
    // name: sensor 12 shows as "?sensor12?".
    if (tag.isEmpty())
        return Marked(QStringLiteral("sensor%1").arg(sensorId));
    return MarkedShownText(ZDatasheetStringsFile::SensorSection, tag);
}

QString ZHWResourceInfo::GetSensorName(int sensorId) const
{
    return SensorNameOfTag(sensorId, GetDatasheetManager().GetSensorNameTag(sensorId));
}

QString ZHWResourceInfo::GetSensorListName(int sensorId) const
{
    return SensorNameOfTag(sensorId, GetDatasheetManager().GetSensorListNameTag(sensorId));
}

QString ZHWResourceInfo::GetMeasurementString(const QString& tag) const
{
    return MarkedShownText(ZDatasheetStringsFile::MeasurementSection, tag);
}

QString ZHWResourceInfo::GetEnglishMeasurementString(const QString& tag) const
{
    return MarkedText(m_english[ZDatasheetStringsFile::MeasurementSection], tag);
}

QString ZHWResourceInfo::GetMeasurementName(int sensorId, int measurementId) const
{
    const QString tag = GetDatasheetManager().GetMeasurementNameTag(sensorId, measurementId);
    // Tested here because MarkedShownText returns an empty text for an empty tag. Sensor 12 with
    // measurement 3 gives "?sensor12:measurement3?".
    if (tag.isEmpty())
        return Marked(QStringLiteral("sensor%1:measurement%2").arg(sensorId).arg(measurementId));
    return MarkedShownText(ZDatasheetStringsFile::MeasurementSection, tag);
}

QString ZHWResourceInfo::GetSymbolString(const QString& tag) const
{
    return MarkedShownText(ZDatasheetStringsFile::SymbolSection, tag);
}

QString ZHWResourceInfo::GetGenericMeasurementString(const QString& tag) const
{
    const ZDatasheetStringsFile::Section section = ZDatasheetStringsFile::GenericMeasurementSection;
    // Only a missing text is special: if either table has one for "None", it is returned like any
    // other.
    if (tag == QLatin1String("None") && ShownText(section, tag).isEmpty())
        return QString();
    return MarkedShownText(section, tag);
}

QString ZHWResourceInfo::GetGenericMeasurementName(int genericMeasurementId) const
{
    return GetGenericMeasurementString(GetDatasheetManager().GetGenericMeasurementTag(genericMeasurementId));
}

bool ZHWResourceInfo::FindGenericMeasurementId(const QString& tag, int& genericMeasurementId) const
{
    for (auto it = m_genericTags.constBegin(); it != m_genericTags.constEnd(); ++it) {
        // QMap iterates in ascending key order, so the first match is the lowest id. Id 0 is
        // passed over, and a tag that belongs to it alone is reported as not found, with the
        // output left unchanged.
        if (it.key() != 0 && it.value() == tag) {
            genericMeasurementId = it.key();
            return true;
        }
    }
    return false;
}

QString ZHWResourceInfo::GetUnitString(const QString& tag) const
{
    const ZDatasheetStringsFile::Section section = ZDatasheetStringsFile::UnitSection;
    // Keeps "?Unitless?" off the screen for quantities that have no unit. GetMeasurementUnitType
    // then looks up an empty name and gets 0.
    if (tag == QLatin1String("Unitless") && ShownText(section, tag).isEmpty())
        return QString();
    return MarkedShownText(section, tag);
}

QString ZHWResourceInfo::GetEnglishUnitString(const QString& tag) const
{
    const ZDatasheetStringsFile::Table& table = m_english[ZDatasheetStringsFile::UnitSection];
    if (tag == QLatin1String("Unitless") && Text(table, tag).isEmpty())
        return QString();
    return MarkedText(table, tag);
}

QString ZHWResourceInfo::GetUnitName(int unitType) const
{
    // Tested before the datasheets are asked, so these codes never reach the marked fallback
    // below.
    if (unitType == -1 || unitType == 0 || IsSpecialUnit(unitType))
        return QString();
    const DatasheetManager& datasheets = GetDatasheetManager();
    const QString tag = datasheets.GetUnitTag(unitType);
    if (tag.isEmpty()) {
        // Without a datasheet set no unit has a name: the start-up says the
        // set is missing, and the screen shows no unit rather than a code.
        if (!datasheets.HasDatasheetSet())
            return QString();
        // The code is split into its high part and low byte: 515 is 2 * 256 + 3 and gives
        // "?unit2:3?".
        return Marked(QStringLiteral("unit%1:%2").arg(unitType / 256).arg(unitType % 256));
    }
    return MarkedShownText(ZDatasheetStringsFile::UnitSection, tag);
}

QString ZHWResourceInfo::GetDescriptionString(const QString& tag) const
{
    return MarkedShownText(ZDatasheetStringsFile::DescriptionSection, tag);
}

QStringList ZHWResourceInfo::GetTableKeys(ZDatasheetStringsFile::Section section) const
{
    // The enum value is checked because it indexes the table array directly. The keys returned
    // include those the name tables added with an empty text.
    if (section < 0 || section >= ZDatasheetStringsFile::SectionCount)
        return QStringList();
    QStringList keys = m_tables[size_t(section)].keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}
