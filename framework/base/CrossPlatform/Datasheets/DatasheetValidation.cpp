/*
 * Checks a loaded datasheet set for gaps and leftovers, and prints tables of its measurements and
 * unit groups for people to read. The validation walks sensors, measurements and unit groups to
 * collect the tags they use, then compares those lists with the string tables and with the set's
 * own definitions, in both directions. The two dumps walk the same document and turn tags into
 * localised names as they go. All three start with HasDocument and write through LogFinding. The
 * channel slot count stands apart: it looks up one interface and returns a number.
 */
#include "Datasheets/DatasheetValidation.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/SdsXmlReading.h"
#include "Datasheets/ZHWResourceInfo.h"

#include <QDebug>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// noquote matters for the dumps: QDebug would otherwise put the text in quotes and write its tabs
// as escapes, and the columns would be lost.
void LogFinding(const QString& line)
{
    qDebug().noquote() << line;
}

void Banner(const QString& title)
{
    const int tail = title == QLatin1String("Validating Datasheets") ? 64 : 60;
    LogFinding(QString(15, QLatin1Char('*')) + QLatin1Char(' ') + title + QLatin1Char(' ') +
               QString(tail, QLatin1Char('*')));
}

void Finding(const QString& text)
{
    LogFinding(QStringLiteral("   ") + text);
}

// Keeps the order in which texts first appear. An absent attribute reads as an empty text, which
// is entered once like any other.
void AddOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

// Visits direct children in document order. A null parent has no children, so a container the set
// lacks leads to no visits and needs no check by the caller. The visitor cannot end the walk: a
// return inside it only moves on to the next child.
template <typename Visit> void EachChild(const QDomElement& parent, const QString& name, Visit visit)
{
    for (QDomElement child = parent.firstChildElement(name); !child.isNull();
         child = child.nextSiblingElement(name))
        visit(child);
}

bool NonZero(const QDomElement& element, const char* name)
{
    return SdsXmlReading::Integer(element, QString::fromLatin1(name)) != 0;
}

// Whether any element below the container's children of that name carries
// the tag.
bool AnyWithTag(const QDomElement& parent, const QString& name, const QString& tag)
{
    bool found = false;
    // EachChild cannot stop early, so the flag has to hold its value once a match has set it.
    EachChild(parent, name, [&](const QDomElement& element) {
        found = found || element.attribute(QStringLiteral("Tag")) == tag;
    });
    return found;
}

// The one test used here for a missing string: a looked-up text that starts with "?" is taken as a
// marker for an unknown tag, not as a translation.
bool IsMarked(const QString& text)
{
    return text.startsWith(QLatin1Char('?'));
}

} // namespace

// Both arguments are kept as references, so the manager and the string tables must outlive this
// object.
DatasheetValidation::DatasheetValidation(DatasheetManager& manager, ZHWResourceInfo& strings)
    : m_manager(manager), m_strings(strings)
{
}

// Called before the document is touched. It logs the failure line itself, so a caller has nothing
// to add and just returns false.
bool DatasheetValidation::HasDocument() const
{
    if (m_manager.HasDatasheetSet())
        return true;
    LogFinding(QStringLiteral("Failed to load datasheet"));
    return false;
}

// Works in two phases: one walk fills the tag lists, then each check compares a list with a string
// table or with the set's definitions. Findings do not affect the result; true means that the
// checks ran, not that they found nothing.
bool DatasheetValidation::ValidateDatasheet() const
{
    if (!HasDocument())
        return false;
    const QDomElement root = m_manager.GetDocument().documentElement();
    const QDomElement units = root.firstChildElement(QStringLiteral("Units"));
    const QDomElement generics = root.firstChildElement(QStringLiteral("GenericMeasurements"));
    Banner(QStringLiteral("Validating Datasheets"));

    // Each list serves several checks below. The generic tags, for example, are tested for
    // strings, against the definitions, and against the keys of the translation table.
    QStringList sensorTags, measurementTags, unitTags, genericTags, symbolTags;
    EachChild(root.firstChildElement(QStringLiteral("Sensors")), QStringLiteral("Sensor"), [&](const QDomElement& sensor) {
        const QString tag = sensor.attribute(QStringLiteral("Tag"));
        const int sensorId = SdsXmlReading::Integer(sensor, QStringLiteral("ID"));
        // An empty tag is not looked up. The name then stays empty, which does not count as
        // marked, so the "No string found" line is left out for such a sensor.
        const QString sensorName = tag.isEmpty() ? QString() : m_strings.GetSensorString(tag);
        AddOnce(sensorTags, tag);
        // The list name shares the sensor string table, so its tag joins the same list. Without
        // it, its key would be reported as unused.
        AddOnce(sensorTags, sensor.attribute(QStringLiteral("ListNameTag")));
        LogFinding(QStringLiteral("Testing Sensor '%1'(%2)...").arg(sensorName, QString::number(sensorId)));
        if (IsMarked(sensorName))
            LogFinding(QStringLiteral("**** No string found for sensor name tag '%1'").arg(tag));

        EachChild(sensor, QStringLiteral("Measurement"), [&](const QDomElement& measurement) {
            // Internal measurements are left out unless they are constants. None of their tags are
            // collected, so a string or generic definition that only they refer to is listed as
            // unused further down.
            if (NonZero(measurement, "Internal") &&
                measurement.attribute(QStringLiteral("Type")) != QLatin1String("Constant"))
                return;
            const QString nameTag = measurement.attribute(QStringLiteral("NameTag"));
            const QString unitType = measurement.attribute(QStringLiteral("UnitType"));
            const QString measType = measurement.attribute(QStringLiteral("MeasType"));
            AddOnce(measurementTags, nameTag);
            AddOnce(measurementTags, measurement.attribute(QStringLiteral("ShortNameTag")));
            const QString values = measurement.attribute(QStringLiteral("Values"));
            // The text alternates between a tag and another part, and the parts at even positions
            // are taken: "a:1:b:2" adds "a" and "b". The check for empty is needed because
            // splitting an empty text still yields one empty part.
            if (!values.isEmpty()) {
                const QStringList parts = values.split(QLatin1Char(':'));
                for (int i = 0; i < parts.size(); i += 2)
                    AddOnce(measurementTags, parts.at(i));
            }
            AddOnce(unitTags, unitType);
            AddOnce(genericTags, measType);
            AddOnce(symbolTags, measurement.attribute(QStringLiteral("SymbolTag")));

            // One substitution for all four: a name may hold a marker itself.
            const QString where =
                QStringLiteral("%1(%2):%3(%4)")
                    .arg(sensorName, QString::number(sensorId), nameTag,
                         QString::number(SdsXmlReading::Integer(measurement, QStringLiteral("ID"))));
            // Absent attributes are reported here for each measurement, with its place in the set.
            // Absent strings are reported later, once per tag, however many measurements share it.
            if (unitType.isEmpty())
                LogFinding(QStringLiteral("**** No units found for measurement ") + where);
            if (nameTag.isEmpty())
                LogFinding(QStringLiteral("**** No name found for measurement ") + where);
            if (measType.isEmpty())
                LogFinding(QStringLiteral("**** No measurement type found for measurement ") + where);
        });
    });
    // Adds the units the set defines to those the measurements name, so a defined unit needs a
    // string and counts as used even when no measurement refers to it.
    EachChild(units, QStringLiteral("UnitGroup"), [&](const QDomElement& group) {
        EachChild(group, QStringLiteral("Unit"),
                  [&](const QDomElement& unit) { AddOnce(unitTags, unit.attribute(QStringLiteral("Tag"))); });
    });

    using Lookup = std::function<QString(const QString&)>;
    const ZHWResourceInfo& strings = m_strings;
    const struct
    {
        const char* title;
        // Not const, because the loop below sorts the list in place. The later checks that walk a
        // list therefore report in sorted order too.
        QStringList* list;
        Lookup lookup;
    } missing[] = {
        {"All Sensor name tags without string table entries", &sensorTags,
         [&](const QString& t) { return strings.GetSensorString(t); }},
        {"All Measurement name tags without string table entries", &measurementTags,
         [&](const QString& t) { return strings.GetMeasurementString(t); }},
        {"All Unit tags without string table entries", &unitTags,
         [&](const QString& t) { return strings.GetUnitString(t); }},
        {"All Generic name tags without string table entries", &genericTags,
         [&](const QString& t) { return strings.GetGenericMeasurementString(t); }},
        {"All Symbol tags without string table entries", &symbolTags,
         [&](const QString& t) { return strings.GetSymbolString(t); }},
    };
    for (const auto& check : missing) {
        Banner(QString::fromLatin1(check.title));
        std::sort(check.list->begin(), check.list->end());
        for (const QString& tag : *check.list) {
            // Only the tag is printed, since the looked-up text is just the marker.
            if (IsMarked(check.lookup(tag)))
                Finding(tag);
        }
    }

    Banner(QStringLiteral("All Unused Generic definition entries"));
    // Goes from definitions to uses: a generic measurement is listed when no measurement collected
    // above has its tag as "MeasType". The next check goes the other way, from uses to
    // definitions.
    EachChild(generics, QStringLiteral("Measurement"), [&](const QDomElement& generic) {
        const QString tag = generic.attribute(QStringLiteral("Tag"));
        if (!genericTags.contains(tag))
            Finding(tag);
    });
    Banner(QStringLiteral("All Generic name tags without definition entries"));
    for (const QString& tag : genericTags) {
        if (!AnyWithTag(generics, QStringLiteral("Measurement"), tag))
            Finding(tag);
    }
    Banner(QStringLiteral("All unit tags without definition entries"));
    // Units sit one level deeper than generic measurements, inside their group, so each group has
    // to be searched. Tags collected from the groups themselves are found again here; what can
    // remain are unit types named by measurements.
    for (const QString& tag : unitTags) {
        bool defined = false;
        EachChild(units, QStringLiteral("UnitGroup"), [&](const QDomElement& group) {
            defined = defined || AnyWithTag(group, QStringLiteral("Unit"), tag);
        });
        if (!defined)
            Finding(tag);
    }

    const struct
    {
        const char* title;
        ZDatasheetStringsFile::Section section;
        // Const here, as these checks only read the lists, unlike the sorting loop above.
        const QStringList* list;
    } unused[] = {
        {"Check for unused sensor name strings in the translation table", ZDatasheetStringsFile::SensorSection,
         &sensorTags},
        {"Check for unused measurement name strings in the translation table",
         ZDatasheetStringsFile::MeasurementSection, &measurementTags},
        {"Check for unused generic name strings in the translation table",
         ZDatasheetStringsFile::GenericMeasurementSection, &genericTags},
        {"Check for unused unit name strings in the translation table", ZDatasheetStringsFile::UnitSection,
         &unitTags},
        {"Check for unused symbol name strings in the translation table", ZDatasheetStringsFile::SymbolSection,
         &symbolTags},
    };
    for (const auto& check : unused) {
        Banner(QString::fromLatin1(check.title));
        // A list of its own to cross tags off from; the string table keeps its keys. What is left
        // after the removal is unused: keys a, b, c with used tags b and d leave a and c.
        QStringList keys = m_strings.GetTableKeys(check.section);
        for (const QString& tag : *check.list)
            keys.removeAll(tag);
        for (const QString& key : keys)
            Finding(key);
    }
    return true;
}

// Prints one row per measurement, with tags beside their localised names so that both can be
// compared at a glance. Each line starts with a tab, so the first column of a table made from it
// is empty.
bool DatasheetValidation::DumpMeasurementInfo() const
{
    if (!HasDocument())
        return false;
    QString header;
    // The titles must stay in the order of the fields list below, because position alone ties a
    // value to its column.
    for (const char* title : {"Model", "Sensor ID", "Meas ID", "Sensor Name", "Meas Name Tag", "Meas Name",
                              "Short Tag", "Short Name", "Unit Tag", "Unit Name", "Symbol Tag", "Symbol Name",
                              "Generic Tag", "Generic Name"})
        header += QLatin1Char('\t') + QString::fromLatin1(title);
    LogFinding(header);
    LogFinding(QString());

    const QDomElement root = m_manager.GetDocument().documentElement();
    EachChild(root.firstChildElement(QStringLiteral("Sensors")), QStringLiteral("Sensor"), [&](const QDomElement& sensor) {
        const QString tag = sensor.attribute(QStringLiteral("Tag"));
        const QString sensorName = tag.isEmpty() ? QString() : m_strings.GetSensorString(tag);
        const int sensorId = SdsXmlReading::Integer(sensor, QStringLiteral("ID"));
        const QString model = sensor.attribute(QStringLiteral("Model"));
        // Declared inside the sensor's visitor, so it starts afresh for each sensor and two
        // sensors may both list the same name tag.
        QString previousNameTag;
        EachChild(sensor, QStringLiteral("Measurement"), [&](const QDomElement& measurement) {
            // Stricter than the validation: a measurement flagged "InternalUnit" is hidden as
            // well, again unless it is a constant.
            const bool internal = NonZero(measurement, "Internal") || NonZero(measurement, "InternalUnit");
            if (internal && measurement.attribute(QStringLiteral("Type")) != QLatin1String("Constant"))
                return;
            const QString nameTag = measurement.attribute(QStringLiteral("NameTag"));
            // Drops a repeat only when it directly follows a row with the same name tag: A, A, B,
            // A gives rows for A, B, A. Measurements skipped above do not come between, as they
            // return before the tag is remembered.
            if (nameTag == previousNameTag)
                return;
            previousNameTag = nameTag;
            const QString unitType = measurement.attribute(QStringLiteral("UnitType"));
            const QString measType = measurement.attribute(QStringLiteral("MeasType"));
            const QString shortTag = measurement.attribute(QStringLiteral("ShortNameTag"));
            const QString symbolTag = measurement.attribute(QStringLiteral("SymbolTag"));
            const QStringList fields = {model,
                                        QString::number(sensorId),
                                        QString::number(SdsXmlReading::Integer(measurement, QStringLiteral("ID"))),
                                        sensorName,
                                        nameTag,
                                        m_strings.GetMeasurementString(nameTag),
                                        shortTag,
                                        m_strings.GetMeasurementString(shortTag),
                                        unitType,
                                        m_strings.GetUnitString(unitType),
                                        symbolTag,
                                        m_strings.GetSymbolString(symbolTag),
                                        measType,
                                        m_strings.GetGenericMeasurementString(measType)};
            LogFinding(QLatin1Char('\t') + fields.join(QLatin1Char('\t')));
        });
    });
    return true;
}

// Prints one row per unit group and, while doing so, notes which units share a localised name.
// Those clashes can only be listed after the walk, since they may span groups.
bool DatasheetValidation::DumpUnitGroupInfo() const
{
    if (!HasDocument())
        return false;
    QString header;
    for (const char* title : {"UnitGroup", "UnitGroup ID", "Units (*=Default)", "Generic Measurements (*=Default)",
                              "Groups (*=Group Default)"})
        header += QLatin1Char('\t') + QString::fromLatin1(title);
    LogFinding(header);
    LogFinding(QString());

    const QDomElement root = m_manager.GetDocument().documentElement();
    const QDomElement generics = root.firstChildElement(QStringLiteral("GenericMeasurements"));
    // Localised unit name -> "group tag:unit tag", in the order added.
    QMap<QString, QStringList> conflicts;
    const auto unitName = [&](const QString& tag) { return tag.isEmpty() ? QString() : m_strings.GetUnitString(tag); };
    EachChild(root.firstChildElement(QStringLiteral("Units")), QStringLiteral("UnitGroup"), [&](const QDomElement& group) {
        const QString groupTag = group.attribute(QStringLiteral("Tag"));
        const QString groupDefault = group.attribute(QStringLiteral("Default"));
        QString unitsColumn, genericsColumn, groupsColumn, defaultGeneric;
        bool first = true;
        EachChild(group, QStringLiteral("Unit"), [&](const QDomElement& unit) {
            const QString tag = unit.attribute(QStringLiteral("Tag"));
            const QString name = unitName(tag);
            // The map covers all groups, so equal names are caught between groups as well as
            // within one. The group tag is stored too, to tell the units apart in the message.
            conflicts[name].append(groupTag + QLatin1Char(':') + tag);
            if (first) {
                // The group's first unit decides which generic measurement gets the star: its
                // localised name leads to an ID, and the ID to a name. This is why the units must
                // be walked before the generic measurements.
                const int genericId = m_strings.GetUnitNameTable().value(name).genericMeasurementId;
                defaultGeneric = m_strings.GetGenericMeasurementName(genericId);
            } else {
                unitsColumn += QLatin1Char(',');
            }
            first = false;
            unitsColumn += name;
            // The default is given as a tag, so the tag is compared, not the localised name.
            if (tag == groupDefault)
                unitsColumn += QLatin1Char('*');
        });
        bool firstGeneric = true;
        EachChild(generics, QStringLiteral("Measurement"), [&](const QDomElement& generic) {
            // A generic measurement points to its unit group by tag; the XML does not nest it
            // there.
            if (generic.attribute(QStringLiteral("UnitGroup")) != groupTag)
                return;
            const QString tag = generic.attribute(QStringLiteral("Tag"));
            const QString name = tag.isEmpty() ? QString() : m_strings.GetGenericMeasurementString(tag);
            if (!firstGeneric)
                genericsColumn += QLatin1Char(',');
            firstGeneric = false;
            genericsColumn += name;
            // Compared by name, since the default was found as a name and not as a tag.
            if (name == defaultGeneric)
                genericsColumn += QLatin1Char('*');
        });
        // Builds one label per subset. Tag "T", locale "en", units "m,ft" and default "ft" give
        // "T(en):" followed by the names of m and ft, a star after the second, and "; " at the
        // end. Without a locale the brackets are left out.
        EachChild(group, QStringLiteral("Group"), [&](const QDomElement& subset) {
            const QString locale = subset.attribute(QStringLiteral("Locale"));
            QString label = subset.attribute(QStringLiteral("Tag"));
            if (!locale.isEmpty())
                label += QLatin1Char('(') + locale + QLatin1Char(')');
            label += QLatin1Char(':');
            const QString subsetDefault = subset.attribute(QStringLiteral("Default"));
            const QStringList parts = subset.attribute(QStringLiteral("Units")).split(QLatin1Char(','));
            for (int i = 0; i < parts.size(); ++i) {
                if (i > 0)
                    label += QLatin1Char(',');
                label += m_strings.GetUnitString(parts.at(i));
                if (parts.at(i) == subsetDefault)
                    label += QLatin1Char('*');
            }
            groupsColumn += label + QStringLiteral("; ");
        });
        // All five values go into one arg call, so a unit or measurement name that holds "%" and a
        // digit is not taken for a place marker.
        LogFinding(QStringLiteral("\t%1\t%2\t%3\t%4\t%5")
                       .arg(groupTag, QString::number(SdsXmlReading::Integer(group, QStringLiteral("ID"))),
                            unitsColumn, genericsColumn, groupsColumn));
    });

    for (auto it = conflicts.constBegin(); it != conflicts.constEnd(); ++it) {
        const QStringList& texts = it.value();
        // A single entry means that the localised name belongs to one unit alone, so there is no
        // clash.
        if (texts.size() < 2)
            continue;
        // Names the two units added last, the later one first: entries a, b, c give "c & b".
        const QString line = QStringLiteral("Conflict: Localized string %1 maps to unit tags %2 & %3")
                                 .arg(it.key(), texts.at(texts.size() - 1), texts.at(texts.size() - 2));
        for (int i = 0; i < texts.size(); ++i)
            LogFinding(line);
    }
    return true;
}

int DatasheetValidation::GetInterfaceChannelSlotCount(int interfaceType) const
{
    // Other interface types get 0 before the document is searched.
    if (!m_manager.IsInterfaceInGroup(interfaceType, 1) && interfaceType != 1024)
        return 0;
    const QDomElement interfaces = m_manager.GetDocument().documentElement().firstChildElement(QStringLiteral("Interfaces"));
    // A plain loop and not EachChild, because the first match has to return from the method.
    for (QDomElement element = interfaces.firstChildElement(QStringLiteral("Interface")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Interface"))) {
        bool ok = false;
        const int id = element.attribute(QStringLiteral("ID")).trimmed().toInt(&ok);
        // toInt gives 0 for text that is not a number, so ok must be checked; otherwise a broken
        // ID would match interface type 0.
        if ((ok ? id : -1) != interfaceType)
            continue;
        int channels = 0;
        EachChild(element, QStringLiteral("Channel"), [&](const QDomElement&) { ++channels; });
        // Two channels give 11. An interface that is described but has no channels gives 3, which
        // keeps it distinct from the 0 for one that is not found.
        return 4 * channels + 3;
    }
    return 0;
}
