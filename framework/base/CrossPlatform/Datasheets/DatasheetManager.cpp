/*
 * Reads an XML datasheet set into one DOM document and answers questions about its sensors,
 * groups, interfaces, units and measurements. SummarizeSensors has to run first: it loads the
 * document while that has no root element, rebuilds the tag indexes and turns the named Sensor
 * elements into the summary table. Lookups by summary entry, unit tag or generic tag see what that
 * run collected, while interface, output and name-tag lookups walk the document on every call.
 * Group ranges are parsed on first use and then kept beside the document until a reset. Unit
 * choices and conversions, raw imports, file writing and validation are passed on to helper
 * classes.
 */
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/DatasheetIndex.h"
#include "Datasheets/DatasheetSdsBuild.h"
#include "Datasheets/DatasheetSdsImport.h"
#include "Datasheets/DatasheetUnits.h"
#include "Datasheets/DatasheetValidation.h"

#include "Datasheets/ResourceFileLookup.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Platform/ZKeyboardState.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kIndexFileName = QStringLiteral("datasheets.xml");
// Larger files are refused rather than parsed into memory: the maker's whole
// set is a few megabytes.
constexpr qint64 kMaxIndexFileSize = 256 * 1024 * 1024;

// The first child of that name whose "ID" (absent: 0) is the id, or null.
QDomElement FirstChildWithId(const QDomElement& parent, const QString& name, int id)
{
    QDomElement found;
    // The callback steers the walk: true goes on to the next child, false ends it. Returning false
    // at the first match is what makes the first of several equal ids win; without a match the
    // result stays a null element.
    DatasheetIndex::ForEachChild(parent, name, [&](const QDomElement& child) {
        if (DatasheetIndex::ReadInt(child, QStringLiteral("ID")) != id)
            return true;
        found = child;
        return false;
    });
    return found;
}

// The first child of the container with that "ID" (0 never matches).
bool FindById(const QDomDocument& document, const QString& containerName, const QString& childName, int id,
              QDomElement& found)
{
    // A missing "ID" reads as 0, so a search for 0 would otherwise return the first child that has
    // no id at all.
    if (id == 0)
        return false;
    const QDomElement child =
        FirstChildWithId(DatasheetIndex::Container(document, containerName), childName, id);
    if (child.isNull())
        return false;
    // Assigned only on success, so a caller's element keeps its old value when the id is not
    // found.
    found = child;
    return true;
}

// Parses the index file's bytes. A file that starts with a UTF-16 or UTF-32
// byte-order mark is decoded here; any other goes to the XML reader, which
// follows the file's own declaration (UTF-8 when it names none).
bool ParseIndex(const QByteArray& bytes, QDomDocument& document, QString& error, int& line)
{
    // With a null default codec the call returns null when the bytes carry no Unicode byte-order
    // mark. 106 is the registered MIB number of UTF-8, so a file with a UTF-8 mark also goes to
    // the XML reader as raw bytes.
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (codec != nullptr && codec->mibEnum() != 106) {
        QString text = codec->toUnicode(bytes);
        // A mark still at the front of the decoded text would stand before the XML declaration,
        // where the reader expects the document to begin.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return document.setContent(text, &error, &line);
    }
    return document.setContent(bytes, &error, &line);
}

// The kind of a measurement for the timing lists: 1 time, 2 speed or velocity,
// 4 acceleration, else 0.
int MeasurementKind(const QString& measType)
{
    // The values are single bits so that a caller can combine them: a kind mask of 3 accepts time
    // and speed but not acceleration. The 0 for other types matches no mask.
    if (measType == QLatin1String("Time"))
        return 1;
    if (measType == QLatin1String("Speed") || measType == QLatin1String("Velocity"))
        return 2;
    if (measType == QLatin1String("Acceleration"))
        return 4;
    return 0;
}

// A measurement's name with its ordinal in the lowest place marker.
QString MeasurementName(const ZHWResourceInfo& resources, const QDomElement& measurement)
{
    QString name = resources.GetMeasurementString(measurement.attribute(QStringLiteral("NameTag")));
    const int ordinal = DatasheetIndex::ReadInt(measurement, QStringLiteral("Ordinal"));
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    // QString::arg warns when the text has no place marker, hence the test. With Ordinal 2,
    // "Distance %1" becomes "Distance 2"; with Ordinal 0 or none the marker stays in the name.
    if (ordinal != 0 && name.contains(marker))
        name = name.arg(ordinal);
    return name;
}

// The list orders of groups 19 and 20.
const int kGroup19Order[] = {23015, 23005, 23001, 23002, 23003, 23006, 23011, 23004, 23019,
                             23007, 23018, 23010, 23008, 23050, 23052, 23051, 23053};
const int kGroup20First[] = {23050, 23052, 23051, 23053};

// Gives the index of the id in the list, or the list's length when it is absent, so unlisted ids
// compare equal to each other and sort behind all listed ones. In kGroup19Order 23001 gives 2 and
// an unlisted id gives 17.
template <size_t N> int PositionIn(const int (&list)[N], int id)
{
    const auto found = std::find(std::begin(list), std::end(list), id);
    return found == std::end(list) ? int(N) : int(found - std::begin(list));
}

// A name for the general order: one leading "?" removed.
QString SortName(const QString& name)
{
    // A name the string tables lack begins with "?", and would otherwise sort by that mark instead
    // of by its tag.
    return name.startsWith(QLatin1Char('?')) ? name.mid(1) : name;
}

} // namespace

// The raw pointer is taken from the owning one in the initialiser list, which works because the
// class declares m_ownResources before m_resources. Swapping those two declarations would read the
// owner before it is constructed.
DatasheetManager::DatasheetManager()
    : m_languageCode(QStringLiteral("enu")), m_ownResources(std::make_unique<ZHWResourceInfo>()),
      m_resources(m_ownResources.get()), m_keyboard(std::make_unique<ZKeyboardState>())
{
    m_resources->SetDatasheetManager(this);
}

// The resources are borrowed: m_ownResources stays null, and the object passed in has to outlive
// this manager because the destructor still calls into it.
DatasheetManager::DatasheetManager(ZHWResourceInfo& resources)
    : m_languageCode(QStringLiteral("enu")), m_resources(&resources),
      m_keyboard(std::make_unique<ZKeyboardState>())
{
    m_resources->SetDatasheetManager(this);
}

DatasheetManager::~DatasheetManager()
{
    // Runs before the members are destroyed, so resources owned by this manager are still alive
    // here. It ends the binding made in the constructor, which would otherwise leave them with a
    // pointer to a destroyed manager.
    m_resources->ForgetDatasheetManager(this);
}

DatasheetManager* DatasheetManager::Instance()
{
    // A function-local static is initialised once, on the first call, and destroyed at process
    // exit. Its destructor then calls the process-wide resource information, which must still
    // exist at that point.
    static const std::unique_ptr<DatasheetManager> instance(
        new DatasheetManager(*ZHWResourceInfo::Instance()));
    return instance.get();
}

void DatasheetManager::SetDatasheetFolder(const QString& folder)
{
    // Only the resource information learns of the folder here. m_datasheetFolder and the document
    // change in Load, and SummarizeSensors calls that only while the document has no root element,
    // so a set already read stays in place until ResetForTests.
    m_resources->SetDatasheetFolder(folder);
}

void DatasheetManager::SetKeyboardState(std::unique_ptr<IKeyboardState> keyboard)
{
    // A null argument is replaced by the default keyboard, so m_keyboard is never null and
    // ResolveSensorGroup can use it without a check.
    m_keyboard = keyboard ? std::move(keyboard) : std::make_unique<ZKeyboardState>();
}

void DatasheetManager::ResetForTests()
{
    m_keyboard = std::make_unique<ZKeyboardState>();
    m_datasheetFolder.clear();
    m_document = QDomDocument();
    // Pointers from FindSensorEntry point into this vector and dangle from here on.
    m_entries.clear();
    m_sensorGroups.clear();
    m_interfaceGroups.clear();
    // Run over the document just emptied, this clears the four tag indexes too, including the unit
    // entries that hold handles onto the old document's groups.
    BuildIndexes();
    m_resources->ResetForTests();
}

// ---------------------------------------------------------------------------
// Loading and the summary table

void DatasheetManager::Load()
{
    // Reads the index file into m_document and then refreshes the string tables. The two early
    // returns, for a missing and for an oversized file, leave both the document and the strings as
    // they were; a file with a parse error still reaches the Reload at the end.
    m_datasheetFolder = m_resources->GetSensorDataSheetPath();
    qDebug().noquote() << QStringLiteral("mDatasheetPath = ") + m_datasheetFolder;
    // Without a folder there is nothing to read: never the working folder.
    QFile file(m_datasheetFolder.isEmpty() ? QString() : FindResourcePath(m_datasheetFolder, kIndexFileName));
    if (m_datasheetFolder.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("datasheets.xml file not found");
        return;
    }
    if (file.size() > kMaxIndexFileSize) {
        qDebug().noquote()
            << QStringLiteral("datasheets.xml is too large (%1 bytes); it is not read").arg(file.size());
        return;
    }
    QString error;
    int line = 0;
    if (!ParseIndex(file.readAll(), m_document, error, line))
        qDebug().noquote()
            << QStringLiteral("datasheets.xml could not be read: %1 at line %2").arg(error).arg(line);
    // The strings name the generic measurements of the set just read.
    m_resources->Reload();
}

int DatasheetManager::SummarizeSensors()
{
    // Loading comes before the rest for two reasons: BuildIndexes reads the new document, and Load
    // ends by reloading the strings from which the sensor names below are taken. The indexes and
    // the table are rebuilt on every call, even when the document was loaded earlier.
    m_entries.clear();
    if (m_document.documentElement().isNull())
        Load();
    BuildIndexes();
    const QString idName = QStringLiteral("ID");
    DatasheetIndex::ForEachChild(
        DatasheetIndex::Container(m_document, QStringLiteral("Sensors")), QStringLiteral("Sensor"),
        [&](const QDomElement& sensor) {
            SensorSummaryEntry entry;
            entry.id = DatasheetIndex::ReadInt(sensor, idName);
            // An element without a usable id cannot be looked up, so it gets no entry. Repeated
            // ids do all get entries; FindSensorEntry then answers with the first.
            if (entry.id == 0)
                return true;
            entry.iconId = DatasheetIndex::ReadInt(sensor, QStringLiteral("IconID"));
            entry.altIconId = entry.iconId;
            entry.version = DatasheetIndex::PackVersion(sensor.attribute(QStringLiteral("Version")));
            entry.numInputs = DatasheetIndex::ReadInt(sensor, QStringLiteral("NumInputs"), 1);
            entry.name = m_resources->GetSensorString(sensor.attribute(QStringLiteral("Tag")));
            if (sensor.hasAttribute(QStringLiteral("ListNameTag")))
                entry.listName =
                    m_resources->GetSensorString(sensor.attribute(QStringLiteral("ListNameTag")));
            // Covers both a missing "ListNameTag" and one whose text came back empty, so a kept
            // entry always has a list name.
            if (entry.listName.isEmpty())
                entry.listName = entry.name;
            entry.fileName = sensor.attribute(QStringLiteral("FileName"));
            entry.element = sensor;
            // A sensor whose name is empty is left out of the table, and so out of the group lists
            // and GetSensorDatasheet, though FindSensorElement still finds it in the document.
            if (!entry.name.isEmpty())
                m_entries.push_back(entry);
            return true;
        });
    return static_cast<int>(m_entries.size());
}

// Rebuilds the four lookup tables from the document in one pass over the units and one over the
// generic measurements. QHash::insert would replace an existing value, so each insert is guarded
// by contains, which keeps the first definition in document order when a tag or id pair is
// repeated.
void DatasheetManager::BuildIndexes()
{
    m_unitsByTag.clear();
    m_unitTags.clear();
    m_unitGroupsByTag.clear();
    m_genericByTag.clear();
    const QString idName = QStringLiteral("ID");
    const QString tagName = QStringLiteral("Tag");
    DatasheetIndex::ForEachChild(
        DatasheetIndex::Container(m_document, QStringLiteral("Units")), QStringLiteral("UnitGroup"),
        [&](const QDomElement& group) {
            const int groupId = DatasheetIndex::ReadInt(group, idName);
            const QString groupTag = group.attribute(tagName);
            if (!m_unitGroupsByTag.contains(groupTag))
                m_unitGroupsByTag.insert(groupTag, groupId);
            DatasheetIndex::ForEachChild(group, QStringLiteral("Unit"), [&](const QDomElement& unit) {
                const int unitId = DatasheetIndex::ReadInt(unit, idName);
                const QString tag = unit.attribute(tagName);
                // The unit code packs both ids as group x 256 + unit: unit 5 of group 3 gets 773.
                // The entry also keeps the group element, so the unit's group can be reached from
                // its tag without another search.
                if (!m_unitsByTag.contains(tag))
                    m_unitsByTag.insert(
                        tag, UnitIndexEntry{DatasheetIndex::UnitCode(groupId, unitId), groupId, group});
                const QPair<int, int> key(groupId, unitId);
                // Keyed by the two ids rather than by the packed code; GetUnitTag splits a code
                // back into this pair.
                if (!m_unitTags.contains(key))
                    m_unitTags.insert(key, tag);
                return true;
            });
            return true;
        });
    DatasheetIndex::ForEachChild(DatasheetIndex::Container(m_document, QStringLiteral("GenericMeasurements")),
                                 QStringLiteral("Measurement"), [&](const QDomElement& generic) {
                                     const QString tag = generic.attribute(tagName);
                                     if (!m_genericByTag.contains(tag))
                                         m_genericByTag.insert(tag, DatasheetIndex::ReadInt(generic, idName));
                                     return true;
                                 });
}

const SensorSummaryEntry* DatasheetManager::FindSensorEntry(int sensorId) const
{
    // A linear search in document order. Callers that keep the pointer depend on m_entries not
    // being rebuilt or cleared meanwhile.
    for (const SensorSummaryEntry& entry : m_entries) {
        if (entry.id == sensorId)
            return &entry;
    }
    return nullptr;
}

bool DatasheetManager::GetSensorDatasheet(int sensorId, QDomElement& datasheet) const
{
    // Goes through the summary table, so it finds only sensors that SummarizeSensors accepted. The
    // element passed back is a handle onto the manager's document, and edits through it change
    // that document.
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

QDomElement DatasheetManager::FindMeasurementElement(const QDomElement& sensor, int measurementId)
{
    // Id 0 is not refused here, unlike in FindById: it finds the first measurement that has no
    // "ID" or has 0.
    return FirstChildWithId(sensor, QStringLiteral("Measurement"), measurementId);
}

// ---------------------------------------------------------------------------
// Numbered groups

int DatasheetManager::ResolveSensorGroup(int groupId) const
{
    // Shift widens the list of group 8 to that of group 9.
    if (groupId == 8 && m_keyboard->IsShiftDown())
        return 9;
    return groupId;
}

bool DatasheetManager::IsSensorInGroup(int sensorId, int groupId)
{
    // The group is resolved before the cache is consulted, so groups 8 and 9 are cached under
    // their own numbers and a pressed Shift key never changes what is stored for group 8.
    return IsInGroup(sensorId, ResolveSensorGroup(groupId), m_sensorGroups, QStringLiteral("SensorGroups"),
                     QStringLiteral("SensorIDs"), true);
}

bool DatasheetManager::IsSensorEntryInGroup(const SensorSummaryEntry* entry, int groupId)
{
    return entry != nullptr && IsSensorInGroup(entry->id, groupId);
}

bool DatasheetManager::IsInterfaceInGroup(int interfaceId, int groupId)
{
    return IsInGroup(interfaceId, groupId, m_interfaceGroups, QStringLiteral("InterfaceGroups"),
                     QStringLiteral("InterfaceIDs"), false);
}

// Tests an id against a group's list of numbers and ranges. Each cache item is one flat vector:
// the group id, then low and high pairs, so group 8 with the items "100-110" and "205" is kept as
// {8, 100, 110, 205, 205}. Only a group that parsed completely is cached; a missing, empty or
// malformed one is searched for again on the next question. Cached ranges do not follow later
// edits of the document.
bool DatasheetManager::IsInGroup(int id, int groupId, GroupCache& cache, const QString& containerName,
                                 const QString& listName, bool logErrors)
{
    const QVector<int>* ranges = nullptr;
    for (const QVector<int>& group : cache) {
        // first() needs a non-empty vector, which holds because every cached one begins with its
        // group id.
        if (group.first() == groupId) {
            ranges = &group;
            break;
        }
    }
    if (ranges == nullptr) {
        const QDomElement group = FirstChildWithId(DatasheetIndex::Container(m_document, containerName),
                                                   QStringLiteral("Group"), groupId);
        if (group.isNull()) {
            if (logErrors)
                qDebug().noquote() << QStringLiteral("Could not find sensor Group ID %1").arg(groupId);
            return false;
        }
        const QStringList items = DatasheetIndex::ReadList(group, listName);
        if (items.isEmpty()) {
            if (logErrors)
                qDebug().noquote() << QStringLiteral("Sensor Group ID %1 was empty").arg(groupId);
            return false;
        }
        QVector<int> parsed{groupId};
        for (int i = 0; i < items.size(); ++i) {
            // A single number gives one part, which then serves as both first and last, so "205"
            // becomes the range 205 to 205. Empty parts are dropped, so a leading minus sign is
            // lost and "-5" reads as 5. "1-2-3" gives three parts and is refused.
            const QStringList parts = items[i].split(QLatin1Char('-'), Qt::SkipEmptyParts);
            if (parts.size() != 1 && parts.size() != 2) {
                if (logErrors)
                    qDebug().noquote() << QStringLiteral("Sensor Group ID %1, item %2 format was invalid")
                                              .arg(groupId)
                                              .arg(i);
                // One bad item rejects the whole group, including the ranges already parsed,
                // because nothing has been added to the cache yet.
                return false;
            }
            qint32 low = 0;
            qint32 high = 0;
            if (!StoredTextToInt(parts.first(), low) || !StoredTextToInt(parts.last(), high)) {
                if (logErrors)
                    qDebug().noquote() << QStringLiteral("Sensor Group ID %1, item %2 number was invalid")
                                              .arg(groupId)
                                              .arg(i);
                return false;
            }
            parsed << low << high;
        }
        cache.push_back(parsed);
        // Taken after the push, since growing the vector may move its items and would invalidate
        // an earlier pointer.
        ranges = &cache.back();
    }
    // Starts at 1 to step over the group id and moves on by pairs. Both ends of a range belong to
    // it, and a range whose low end is above its high end matches nothing.
    for (int i = 1; i + 1 < ranges->size(); i += 2) {
        if ((*ranges)[i] <= id && id <= (*ranges)[i + 1])
            return true;
    }
    return false;
}

void DatasheetManager::CollectSensorsInGroup(int groupId, std::vector<SensorSummaryEntry>& entries)
{
    // Shift is read once for the whole listing, not once per sensor.
    const int group = ResolveSensorGroup(groupId);
    std::vector<SensorSummaryEntry> members;
    for (const SensorSummaryEntry& entry : m_entries) {
        if (IsInGroup(entry.id, group, m_sensorGroups, QStringLiteral("SensorGroups"),
                      QStringLiteral("SensorIDs"), true))
            members.push_back(entry);
    }
    // Sorts the new members on their own before appending, so entries the caller already had stay
    // in front, in their old order. The unresolved group number is enough here because groups 8
    // and 9 share the same general order.
    SortByGroupOrder(groupId, members);
    entries.insert(entries.end(), members.begin(), members.end());
}

void DatasheetManager::SortByGroupOrder(int groupId, std::vector<SensorSummaryEntry>& entries)
{
    // Group 19 follows its fixed list alone; unlisted sensors come last and, the sort being
    // stable, keep the order they came in. Names and input counts play no part.
    if (groupId == 19) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const SensorSummaryEntry& a, const SensorSummaryEntry& b) {
                             return PositionIn(kGroup19Order, a.id) < PositionIn(kGroup19Order, b.id);
                         });
        return;
    }
    // The sort keys are taken once per sensor rather than once per comparison.
    struct Keyed
    {
        int first;
        qint64 rank;
        QString name;
        const SensorSummaryEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const SensorSummaryEntry& entry : entries) {
        // In group 20 the four listed sensors get 0 to 3 and the others 4, which puts the listed
        // ones first. In other groups this key is 0 for every sensor and decides nothing.
        const int first = groupId == 20 ? PositionIn(kGroup20First, entry.id) : 0;
        const bool group16 = IsInGroup(entry.id, 16, m_sensorGroups, QStringLiteral("SensorGroups"),
                                       QStringLiteral("SensorIDs"), true);
        // Members of group 16 rank 1; others rank by number of inputs plus one. A two-input sensor
        // thus gets 3, while a group 16 sensor with two inputs still gets 1. The addition is done
        // in 64 bits so that the largest int cannot overflow. The stored pointer refers into
        // entries, which must not change before the copies below are made.
        keyed.push_back(
            Keyed{first, group16 ? 1 : qint64(entry.numInputs) + 1, SortName(entry.name), &entry});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // QString's operator compares character codes, so this last key is case-sensitive and
        // independent of the locale.
        return a.name < b.name;
    });
    std::vector<SensorSummaryEntry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& k : keyed)
        sorted.push_back(*k.entry);
    // The swap comes last because the keyed items point at the old contents until every entry has
    // been copied.
    entries.swap(sorted);
}

void DatasheetManager::ListSensors(int groupId, QVector<SensorListItem>& sensors)
{
    std::vector<SensorSummaryEntry> entries;
    CollectSensorsInGroup(groupId, entries);
    // Offers the entry's name, not its listName, to the caller.
    for (const SensorSummaryEntry& entry : entries)
        sensors.append(SensorListItem(entry.name, entry.id));
}

bool DatasheetManager::ListCompositeSensorCandidates(const QVector<int>& sensorIds, QVector<int>& candidates)
{
    // Only the counts of two sensor ids decide the result. {22128, 22133} gives 21018 and {22128,
    // 22128, 22133} gives 21019, but any further sensor beside either set gives no candidate.
    const int a = int(sensorIds.count(22128));
    const int b = int(sensorIds.count(22133));
    if (a == 1 && b == 1) {
        if (sensorIds.size() == 2)
            candidates.append(21018);
        return true;
    }
    if (a == 2 && b == 1) {
        if (sensorIds.size() == 3)
            candidates.append(21019);
        return true;
    }
    // Reached for the combinations not settled above. With any 22133 left, or with no 22128 or
    // more than two, there is nothing to offer.
    if (b > 0 || (a != 1 && a != 2))
        return true;
    std::vector<SensorSummaryEntry> entries;
    // One 22128 offers the sensors of group 14 and two offer those of group 15. The list size is
    // not tested here, so other sensors beside them do not prevent the offer.
    CollectSensorsInGroup(a == 1 ? 14 : 15, entries);
    for (const SensorSummaryEntry& entry : entries)
        candidates.append(entry.id);
    return true;
}

// ---------------------------------------------------------------------------
// Interfaces, outputs and name tags

bool DatasheetManager::GetInterfaceDatasheet(int interfaceId, QDomElement& datasheet) const
{
    return FindById(m_document, QStringLiteral("Interfaces"), QStringLiteral("Interface"), interfaceId,
                    datasheet);
}

bool DatasheetManager::GetOutputDatasheet(int outputId, QDomElement& datasheet) const
{
    return FindById(m_document, QStringLiteral("Outputs"), QStringLiteral("Output"), outputId, datasheet);
}

void DatasheetManager::ListInterfacesInGroup(int groupId, QVector<SensorListItem>& interfaces)
{
    DatasheetIndex::ForEachChild(
        DatasheetIndex::Container(m_document, QStringLiteral("Interfaces")), QStringLiteral("Interface"),
        [&](const QDomElement& element) {
            // An interface without an id reads as -1 instead of 0, so a group range that begins at
            // 0 does not take it in.
            const int id = DatasheetIndex::ReadInt(element, QStringLiteral("ID"), -1);
            if (IsInterfaceInGroup(id, groupId))
                interfaces.append(SensorListItem(element.attribute(QStringLiteral("NameTag")), id));
            return true;
        });
}

QDomElement DatasheetManager::FindSensorElement(int sensorId) const
{
    // Searches the document, not the summary table, so it also reaches sensors that have no entry
    // there.
    return FirstChildWithId(DatasheetIndex::Container(m_document, QStringLiteral("Sensors")),
                            QStringLiteral("Sensor"), sensorId);
}

QDomElement DatasheetManager::FindMeasurement(int sensorId, int measurementId) const
{
    // A later Sensor of the same id is searched when an earlier one lacks the measurement.
    QDomElement found;
    DatasheetIndex::ForEachChild(DatasheetIndex::Container(m_document, QStringLiteral("Sensors")),
                                 QStringLiteral("Sensor"), [&](const QDomElement& sensor) {
                                     if (DatasheetIndex::ReadInt(sensor, QStringLiteral("ID")) != sensorId)
                                         return true;
                                     found = FindMeasurementElement(sensor, measurementId);
                                     // Returns true, and so goes on, while nothing has been found;
                                     // the first sensor of this id that has the measurement ends
                                     // the walk.
                                     return found.isNull();
                                 });
    return found;
}

QString DatasheetManager::GetSensorNameTag(int sensorId) const
{
    // No null check is needed: attribute() on a null element returns an empty string, so an
    // unknown sensor simply has an empty tag. The other tag getters here rely on the same
    // behaviour.
    return FindSensorElement(sensorId).attribute(QStringLiteral("Tag"));
}

QString DatasheetManager::GetSensorListNameTag(int sensorId) const
{
    const QDomElement sensor = FindSensorElement(sensorId);
    const QString listTag = sensor.attribute(QStringLiteral("ListNameTag"));
    // An empty "ListNameTag" is treated like a missing one and gives way to the sensor's "Tag".
    return listTag.isEmpty() ? sensor.attribute(QStringLiteral("Tag")) : listTag;
}

QString DatasheetManager::GetMeasurementNameTag(int sensorId, int measurementId) const
{
    return FindMeasurement(sensorId, measurementId).attribute(QStringLiteral("NameTag"));
}

QString DatasheetManager::GetMeasurementUnitTypeTag(int sensorId, int measurementId) const
{
    return FindMeasurement(sensorId, measurementId).attribute(QStringLiteral("UnitType"));
}

// ---------------------------------------------------------------------------
// Units

int DatasheetManager::GetUnitTypeFromTag(const QString& unitTag) const
{
    const auto found = m_unitsByTag.constFind(unitTag);
    return found == m_unitsByTag.constEnd() ? -1 : found->unitType;
}

QString DatasheetManager::GetUnitTag(int unitType) const
{
    // Undoes the packing of the unit code: 773 >> 8 is group 3 and 773 & 0xFF is unit 5. This
    // needs unit ids from 0 to 255; id 256 in group 3 would give 1024, which reads as unit 0 of
    // group 4. A pair that is not indexed gives an empty tag.
    return m_unitTags.value(QPair<int, int>(unitType >> 8, unitType & 0xFF));
}

int DatasheetManager::GetUnitGroupIDFromTag(const QString& groupTag) const
{
    return m_unitGroupsByTag.value(groupTag, -1);
}

int DatasheetManager::GetUnitGroupIDOfUnitTag(const QString& unitTag) const
{
    const auto found = m_unitsByTag.constFind(unitTag);
    return found == m_unitsByTag.constEnd() ? -1 : found->groupId;
}

bool DatasheetManager::GetUnitChoices(const QString& unitTag, const QString& subsetTag,
                                      QVector<int>& unitTypes, int& defaultUnit) const
{
    // The unit questions that need more than one index lookup go to a short-lived DatasheetUnits.
    // It is a friend of this class and works on this manager, so the indexes must have been built
    // before these calls.
    return DatasheetUnits(*this).GetUnitChoices(unitTag, subsetTag, unitTypes, defaultUnit);
}

bool DatasheetManager::GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                                           int& usDefaultUnit) const
{
    return DatasheetUnits(*this).GetDefaultUnitTypes(sensorId, measurementId, defaultUnit, usDefaultUnit);
}

bool DatasheetManager::GetUnitConversion(int fromUnit, int toUnit, double& scale, double& offset) const
{
    return DatasheetUnits(*this).GetUnitConversion(fromUnit, toUnit, scale, offset);
}

bool DatasheetManager::ListUnitsInGroup(const QString& groupTag, QStringList& unitTags,
                                        QVector<int>& unitTypes) const
{
    return DatasheetUnits(*this).ListUnitsInGroup(groupTag, unitTags, unitTypes);
}

// ---------------------------------------------------------------------------
// Generic measurements

int DatasheetManager::GetGenericMeasurementIDFromTag(const QString& tag) const
{
    return m_genericByTag.value(tag, -1);
}

QString DatasheetManager::GetGenericMeasurementTag(int genericMeasurementId) const
{
    // m_genericByTag leads only from tag to id, so the opposite direction searches the document
    // and returns the first measurement with that id.
    return FirstChildWithId(DatasheetIndex::Container(m_document, QStringLiteral("GenericMeasurements")),
                            QStringLiteral("Measurement"), genericMeasurementId)
        .attribute(QStringLiteral("Tag"));
}

bool DatasheetManager::ListGenericMeasurements(QStringList& tags, QVector<int>& ids) const
{
    tags.clear();
    ids.clear();
    DatasheetIndex::ForEachChild(DatasheetIndex::Container(m_document, QStringLiteral("GenericMeasurements")),
                                 QStringLiteral("Measurement"), [&](const QDomElement& generic) {
                                     tags.append(generic.attribute(QStringLiteral("Tag")));
                                     ids.append(DatasheetIndex::ReadInt(generic, QStringLiteral("ID")));
                                     return true;
                                 });
    return !ids.isEmpty();
}

// The two lists run in parallel: ids[i] belongs to unitGroups[i]. Take measurement 1 in group "A",
// 2 in "A" marked Default and 3 in "B". Without all, the result is {2, 3} with {"A", "B"}; with
// all, it is {1, 2, 3} with {"A", "A", "B"}.
bool DatasheetManager::ListGenericMeasurementUnitGroups(QVector<int>& ids, QStringList& unitGroups,
                                                        bool all) const
{
    ids.clear();
    unitGroups.clear();
    DatasheetIndex::ForEachChild(
        DatasheetIndex::Container(m_document, QStringLiteral("GenericMeasurements")),
        QStringLiteral("Measurement"), [&](const QDomElement& generic) {
            const QString unitGroup = generic.attribute(QStringLiteral("UnitGroup"));
            const int id = DatasheetIndex::ReadInt(generic, QStringLiteral("ID"));
            // With all set the search is skipped and -1 forces an append, so repeated unit groups
            // stay and the Default mark is not consulted.
            const int listed = all ? -1 : int(unitGroups.indexOf(unitGroup));
            if (listed < 0) {
                unitGroups.append(unitGroup);
                ids.append(id);
            } else if (DatasheetIndex::ReadFlag(generic, QStringLiteral("Default"))) {
                // The representative of an already listed unit group.
                ids[listed] = id;
            }
            return true;
        });
    return !ids.isEmpty();
}

// ---------------------------------------------------------------------------
// Measurement and constant lists

bool DatasheetManager::ListMeasurements(int sensorId, int timingMode, int kindMask, bool forTiming,
                                        QString& sensorName, QStringList& names, QVector<bool>& visible,
                                        QStringList& constantNames, QVector<double>& constantValues) const
{
    QDomElement sensor;
    // The result is not checked: for an unknown sensor the element stays null, the walk finds no
    // measurements and the method still returns true.
    GetSensorDatasheet(sensorId, sensor);
    sensorName = m_resources->GetSensorString(sensor.attribute(QStringLiteral("NameTag")));
    // Masking with 31 keeps the shift inside the width of the type, beyond which it would be
    // undefined. Mode 3 gives bit value 8, and mode 33 wraps round to mode 1 and gives 2.
    const quint32 bit = 1u << (quint32(timingMode) & 31u);
    DatasheetIndex::ForEachChild(sensor, QStringLiteral("Measurement"), [&](const QDomElement& measurement) {
        const QString name = MeasurementName(*m_resources, measurement);
        bool shown = DatasheetIndex::ReadFlag(measurement, QStringLiteral("Visible"));
        // Constants go to their own pair of lists and leave the walk here, before the internal
        // flag and the timing mask are looked at, so neither can hide a constant.
        if (measurement.attribute(QStringLiteral("Type")) == QLatin1String("Constant")) {
            constantNames.append(name);
            constantValues.append(DatasheetIndex::ReadReal(measurement, QStringLiteral("Value")));
            return true;
        }
        const bool internal = DatasheetIndex::ReadFlag(measurement, QStringLiteral("Internal"));
        if (forTiming) {
            const quint32 mask =
                quint32(DatasheetIndex::ReadInt(measurement, QStringLiteral("UKTimingMask")));
            // The mask decides only about internal measurements: one is kept when its mask has the
            // mode's bit. A measurement that is not internal is listed in every timing mode.
            if ((mask & bit) == 0 && internal)
                return true;
            const int kind = MeasurementKind(measurement.attribute(QStringLiteral("MeasType")));
            // The kind affects visibility, not membership. With a kind mask of 3 an acceleration
            // (4) is still listed but marked not visible, and a measurement of kind 0 is never
            // visible.
            shown = shown && (kind & kindMask) != 0;
        } else if (internal) {
            return true;
        }
        // Both lists grow together, so an index into the names is valid for the visibility flags
        // as well.
        names.append(name);
        visible.append(shown);
        return true;
    });
    return true;
}

bool DatasheetManager::GetSensorMeasurementList(int sensorId, QString& sensorName, QStringList& names,
                                                QVector<bool>& visible, QStringList& constantNames,
                                                QVector<double>& constantValues) const
{
    // The two zeros are placeholders: timing mode and kind mask are not used for the result when
    // forTiming is false.
    return ListMeasurements(sensorId, 0, 0, false, sensorName, names, visible, constantNames, constantValues);
}

bool DatasheetManager::GetSensorMeasurementListForTiming(int sensorId, int timingMode, int kindMask,
                                                         QString& sensorName, QStringList& names,
                                                         QVector<bool>& visible, QStringList& constantNames,
                                                         QVector<double>& constantValues) const
{
    return ListMeasurements(sensorId, timingMode, kindMask, true, sensorName, names, visible, constantNames,
                            constantValues);
}

bool DatasheetManager::GetSensorConstants(int sensorId, QVector<int>& ids, QStringList& names,
                                          QStringList& unitNames, QVector<double>& values) const
{
    QDomElement sensor;
    // An unknown sensor is not reported as a failure: the lists are left as they were and the
    // answer is still true.
    if (!GetSensorDatasheet(sensorId, sensor))
        return true;
    DatasheetIndex::ForEachChild(sensor, QStringLiteral("Measurement"), [&](const QDomElement& measurement) {
        // Constants marked "Hidden" are dropped here, whereas ListMeasurements does not look at
        // that mark, so the two constant lists of one sensor can differ in length.
        if (measurement.attribute(QStringLiteral("Type")) != QLatin1String("Constant") ||
            DatasheetIndex::ReadFlag(measurement, QStringLiteral("Hidden")))
            return true;
        int unit = -1;
        // The choice depends on the attribute being present, not on its tag being known. A
        // "DefaultUnit" with an unknown tag gives -1 and does not fall back on "UnitType".
        if (measurement.hasAttribute(QStringLiteral("DefaultUnit")))
            unit = GetUnitTypeFromTag(measurement.attribute(QStringLiteral("DefaultUnit")));
        else if (measurement.hasAttribute(QStringLiteral("UnitType")))
            unit = GetUnitTypeFromTag(measurement.attribute(QStringLiteral("UnitType")));
        // The four lists are filled side by side, one item each per constant, so equal indexes
        // describe the same constant only if the caller passed in lists of equal length.
        ids.append(DatasheetIndex::ReadInt(measurement, QStringLiteral("ID")));
        names.append(MeasurementName(*m_resources, measurement));
        unitNames.append(m_resources->GetUnitName(unit));
        values.append(DatasheetIndex::ReadReal(measurement, QStringLiteral("Value")));
        return true;
    });
    return true;
}

// ---- raw datasheets and .sds files (DatasheetSdsImport) ----

bool DatasheetManager::ImportRawDS(const QString& path, const QByteArray& rawDatasheet, QDomElement& sensor,
                                   RawNames names)
{
    // The importer takes a plain flag for the names: Keep becomes true and Drop, the default,
    // becomes false.
    return DatasheetSdsImport::Import(path, rawDatasheet, sensor, names == RawNames::Keep);
}

bool DatasheetManager::ConvertSdsToXml(const QString& path)
{
    return DatasheetSdsImport::ConvertSdsToXml(path);
}

bool DatasheetManager::SaveDatasheetXml(const QString& fileName, const QDomElement& element)
{
    return DatasheetSdsImport::SaveDatasheetXml(fileName, element);
}

bool DatasheetManager::SaveDatasheetsXml(const QString& fileName) const
{
    // Writes the document as it stands in memory, so changes made through elements handed out
    // earlier are saved with it.
    return DatasheetSdsImport::SaveDatasheetXml(fileName, m_document.documentElement());
}

bool DatasheetManager::BuildSdsFilesFromXmlFile(const QString& outputFolder) const
{
    return DatasheetSdsBuild::BuildFiles(m_document, *m_resources, outputFolder);
}

// ---- validation and dumps (DatasheetValidation) ----

bool DatasheetManager::ValidateDatasheet()
{
    // The validation helper exists only for this call and receives the manager together with its
    // resource information, so it checks the set against the strings this same manager uses. The
    // dumps and the slot count below work the same way.
    return DatasheetValidation(*this, *m_resources).ValidateDatasheet();
}

bool DatasheetManager::DumpMeasurementInfo()
{
    return DatasheetValidation(*this, *m_resources).DumpMeasurementInfo();
}

bool DatasheetManager::DumpUnitGroupInfo()
{
    return DatasheetValidation(*this, *m_resources).DumpUnitGroupInfo();
}

int DatasheetManager::GetInterfaceChannelSlotCount(int interfaceType)
{
    return DatasheetValidation(*this, *m_resources).GetInterfaceChannelSlotCount(interfaceType);
}
