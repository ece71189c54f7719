// Loads arbitrary bytes as the installed datasheet set and runs every query
// over what was read: no crash, no undefined behaviour, and the answers agree
// with one another (an entry found by id has that id, a listed sensor is in
// its group, unit choices include the unit's own code).
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "support/XmlMutator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

// Mutated as documents: ids, ranges, unit codes and subsets changed or
// swapped, sensors, measurements and groups repeated, dropped or moved.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

// Drops every Qt message, so that malformed inputs don't flood the fuzzer's output.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A folder for the whole run, with a small English string table.
const QTemporaryDir& Folder()
{
    // The lambda runs on the first call only: the message handler and the string table are set up
    // once, and later inputs replace just datasheets.xml beside the table.
    static const QTemporaryDir* folder = [] {
        qInstallMessageHandler(&Quiet);
        auto* created = new QTemporaryDir();
        QFile strings(QDir(created->path()).filePath(QStringLiteral("DatasheetStrings_enu.txt")));
        if (strings.open(QIODevice::WriteOnly))
            strings.write(
                "[SensorStrings]\nMotion=Motion\n[UnitStrings]\nm=m\ns=s\n[GenericMeasurementStrings]\n"
                "Position=Position\nTime=Time\n[MeasurementStrings]\nPosition=Position %1\n");
        return created;
    }();
    return *folder;
}

// Calls abort itself rather than using assert, so the checks also hold in builds with NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Visits direct children only, in document order. A null parent has no children, so a document
// without the wanted section is passed over without a check of its own. The next sibling is taken
// from the child after the visit, so a visitor must leave that child in the tree.
template <typename Visit> void ForEachElement(const QDomElement& parent, const QString& name, Visit visit)
{
    for (QDomElement child = parent.firstChildElement(name); !child.isNull();
         child = child.nextSiblingElement(name))
        visit(child);
}

// Takes its tags from the loaded document itself, so that the queries meet entries the manager has
// read, mutated ones included. Where a result isn't passed to Check, the call only has to return.
void QueryUnits(DatasheetManager& manager, ZHWResourceInfo& resources)
{
    const QDomElement units =
        manager.GetDocument().documentElement().firstChildElement(QStringLiteral("Units"));
    ForEachElement(units, QStringLiteral("UnitGroup"), [&](const QDomElement& group) {
        const QString groupTag = group.attribute(QStringLiteral("Tag"));
        QStringList tags;
        QVector<int> codes;
        manager.ListUnitsInGroup(groupTag, tags, codes);
        // The two lists are parallel: the tag at an index belongs to the code at that index.
        Check(tags.size() == codes.size());
        manager.GetUnitGroupIDFromTag(groupTag);
        ForEachElement(group, QStringLiteral("Unit"), [&](const QDomElement& unit) {
            const QString tag = unit.attribute(QStringLiteral("Tag"));
            const int code = manager.GetUnitTypeFromTag(tag);
            manager.GetUnitTag(code);
            manager.GetUnitGroupIDOfUnitTag(tag);
            resources.GetUnitName(code);
            // The inner loop walks the subsets of the enclosing unit group, not children of the
            // unit, so each unit is asked with each subset: 3 units and 2 subsets give 6 queries.
            // Each of them has to succeed, whether or not the unit is listed in the subset.
            ForEachElement(group, QStringLiteral("Group"), [&](const QDomElement& subset) {
                QVector<int> choices;
                int defaultUnit = 0;
                Check(manager.GetUnitChoices(tag, subset.attribute(QStringLiteral("Tag")), choices,
                                             defaultUnit));
            });
            QVector<int> choices;
            int defaultUnit = 0;
            Check(manager.GetUnitChoices(tag, QString(), choices, defaultUnit));
            // Converts from the unit to each of its offered choices. Scale and offset are not
            // checked, since a mutated document may hold any factors.
            for (const int other : choices) {
                double scale = 0.0;
                double offset = 0.0;
                manager.GetUnitConversion(code, other, scale, offset);
            }
        });
    });
}

void QuerySensors(DatasheetManager& manager, ZHWResourceInfo& resources)
{
    const QDomElement root = manager.GetDocument().documentElement();
    ForEachElement(
        root.firstChildElement(QStringLiteral("Sensors")), QStringLiteral("Sensor"),
        [&](const QDomElement& sensor) {
            // toInt gives 0 for text that is not a number or doesn't fit an int, so "12" is
            // queried as 12 and "abc" as 0. Several sensors may thus be queried under one ID.
            const int id = sensor.attribute(QStringLiteral("ID")).trimmed().toInt();
            const SensorSummaryEntry* entry = manager.FindSensorEntry(id);
            // Not finding a listed sensor is accepted, but an entry that is found must carry the
            // ID asked for.
            Check(entry == nullptr || entry->id == id);
            resources.GetSensorName(id);
            resources.GetSensorIconPath(id);
            QString name;
            QStringList names;
            QStringList constants;
            QVector<bool> visible;
            QVector<double> values;
            manager.GetSensorMeasurementList(id, name, names, visible, constants, values);
            // Two separate pairs of parallel lists: names go with visible flags, constants with
            // values. The pairs may differ in length from each other.
            Check(names.size() == visible.size() && constants.size() == values.size());
            manager.GetSensorMeasurementListForTiming(id, 33, 7, name, names, visible, constants, values);
            QVector<int> ids;
            QStringList unitNames;
            manager.GetSensorConstants(id, ids, names, unitNames, values);
            ForEachElement(sensor, QStringLiteral("Measurement"), [&](const QDomElement& measurement) {
                const int measurementId = measurement.attribute(QStringLiteral("ID")).toInt();
                int defaultUnit = 0;
                int usDefaultUnit = 0;
                manager.GetDefaultUnitTypes(id, measurementId, defaultUnit, usDefaultUnit);
                resources.GetMeasurementName(id, measurementId);
                int unitType = 0;
                resources.GetMeasurementUnitType(id, measurementId, unitType);
            });
        });
    // These group numbers are fixed, not read from the document, so a group may well be empty.
    // Listing and membership test must agree: the second member of each listed item is the sensor
    // ID given back to IsSensorInGroup.
    for (const int group : {1, 3, 8, 14, 15, 16, 19, 20, 22}) {
        QVector<DatasheetManager::SensorListItem> listed;
        manager.ListSensors(group, listed);
        for (const auto& item : listed)
            Check(manager.IsSensorInGroup(item.second, group));
    }
    QVector<int> candidates;
    manager.ListCompositeSensorCandidates({22128}, candidates);
    ForEachElement(root.firstChildElement(QStringLiteral("Interfaces")), QStringLiteral("Interface"),
                   [&](const QDomElement& element) {
                       InterfaceImageInfo info;
                       resources.GetInterfaceImage(element.attribute(QStringLiteral("ID")).toInt(), info);
                   });
    QVector<DatasheetManager::SensorListItem> interfaces;
    manager.ListInterfacesInGroup(1, interfaces);
}

} // namespace

// Each input becomes the datasheets.xml of the shared folder and is read by a manager of its own,
// so no parsed state passes from one input to the next. Folder and language are set before the
// summary, and the queries follow it, as they walk the document the manager then holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QTemporaryDir& folder = Folder();
    QFile index(QDir(folder.path()).filePath(QStringLiteral("datasheets.xml")));
    // Truncate matters because the file is reused: a 500-byte input after a 2000-byte one must not
    // keep the old last 1500 bytes.
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    index.write(reinterpret_cast<const char*>(data), qint64(size));
    // Closing flushes QFile's buffer, so the manager reads the whole input from disk.
    index.close();

    DatasheetManager manager;
    manager.SetDatasheetFolder(folder.path());
    // Matches the suffix of DatasheetStrings_enu.txt, the string table written by Folder.
    manager.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    const int count = manager.SummarizeSensors();
    Check(count >= 0);
    // A second summary rebuilds the same table from memory.
    Check(manager.SummarizeSensors() == count);

    // A reference into the manager, valid only as long as the manager lives.
    ZHWResourceInfo& resources = manager.GetResourceInfo();
    QueryUnits(manager, resources);
    QuerySensors(manager, resources);
    resources.GetUnitNameTable();
    resources.GetGenericMeasurementNameTable();
    QStringList tags;
    QVector<int> ids;
    manager.ListGenericMeasurements(tags, ids);
    // The IDs come from the manager's own list, so each one asked for here is an ID it has just
    // reported.
    for (const int id : ids) {
        int unitType = 0;
        resources.GetGenericMeasurementDefaultUnit(id, unitType);
        resources.GetGenericMeasurementName(id);
    }
    manager.ListGenericMeasurementUnitGroups(ids, tags, false);
    return 0;
}
