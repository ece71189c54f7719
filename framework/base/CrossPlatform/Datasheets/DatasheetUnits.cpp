/*
 * Answers questions about measurement units by walking the unit groups in the manager's document.
 * Units are handed out as integer codes that GetUnitConversion splits into a group id above the
 * low eight bits and a unit id within them, so codes from the other methods can be passed to it.
 * Results go through reference parameters, and the bool tells whether they can be used. The
 * callbacks given to ForEachChild return true to go on and false to end that walk, which is how
 * GetDefaultUnitTypes leaves its nested loops early.
 */
#include "Datasheets/DatasheetUnits.h"

#include "Datasheets/DatasheetIndex.h"
#include "Datasheets/DatasheetManager.h"

// Lists the units that can stand in for unitTag, which is any unit's tag and leads to the group
// holding it. The outputs are reset first, so an unknown tag returns false with -1 and an empty
// list.
bool DatasheetUnits::GetUnitChoices(const QString& unitTag, const QString& subsetTag, QVector<int>& unitTypes,
                                    int& defaultUnit) const
{
    defaultUnit = -1;
    unitTypes.clear();
    const auto found = m_manager.m_unitsByTag.constFind(unitTag);
    if (found == m_manager.m_unitsByTag.constEnd())
        return false;
    const QDomElement group = found->group;
    const int groupId = found->groupId;
    // The default is settled in three steps, each used only if it has a value: the chosen subset's
    // Default overrides the group's, and unitTag itself serves when neither names one.
    QString defaultTag = group.attribute(QStringLiteral("Default"));

    // A subset for every language, unless one names the manager's language.
    QStringList allowed;
    if (!subsetTag.isEmpty()) {
        QDomElement chosen;
        DatasheetIndex::ForEachChild(group, QStringLiteral("Group"), [&](const QDomElement& subset) {
            if (subset.attribute(QStringLiteral("Tag")) != subsetTag)
                return true;
            const QStringList locales = DatasheetIndex::ReadList(subset, QStringLiteral("Locale"));
            // A subset without Locale is taken only while nothing is chosen, whereas one listing
            // the manager's language always replaces the choice. With the language "de", a general
            // subset and a "de" subset therefore give the "de" one in either order. If several
            // match the language, the last wins.
            if (locales.isEmpty() ? chosen.isNull() : locales.contains(m_manager.m_languageCode))
                chosen = subset;
            return true;
        });
        if (!chosen.isNull()) {
            // If no subset matches, allowed stays empty, and the loop below reads an empty list as
            // permission for the whole group.
            allowed = DatasheetIndex::ReadList(chosen, QStringLiteral("Units"));
            const QString subsetDefault = chosen.attribute(QStringLiteral("Default"));
            if (!subsetDefault.isEmpty())
                defaultTag = subsetDefault;
        }
    }
    if (defaultTag.isEmpty())
        defaultTag = unitTag;
    // The default may lie outside the allowed units.
    DatasheetIndex::ForEachChild(group, QStringLiteral("Unit"), [&](const QDomElement& unit) {
        const QString tag = unit.attribute(QStringLiteral("Tag"));
        const int code = DatasheetIndex::UnitCode(groupId, unit);
        // The default is tested before the filter, so its code can be returned without being in
        // unitTypes. If no unit has defaultTag, defaultUnit stays -1 although the method returns
        // true.
        if (tag == defaultTag)
            defaultUnit = code;
        if (allowed.isEmpty() || allowed.contains(tag))
            unitTypes.append(code);
        return true;
    });
    return true;
}

// Finds the measurement by its two ids, then the group containing its unit, then settles a general
// and a US default tag and turns them into codes. The outputs are not reset at the start, and a
// false result may leave one of them written, so callers should read them only after true.
bool DatasheetUnits::GetDefaultUnitTypes(int sensorId, int measurementId, int& defaultUnit,
                                         int& usDefaultUnit) const
{
    const QDomElement units = DatasheetIndex::Container(m_manager.m_document, QStringLiteral("Units"));
    const QString unitName = QStringLiteral("Unit");
    const QString tagName = QStringLiteral("Tag");
    QString defaultTag;
    QString usTag;
    // These flags record that a default was named, apart from the tag text, because a Default
    // attribute may be absent or empty and still count as found.
    bool defaultFound = false;
    bool usFound = false;
    bool done = false;

    // Writes a code and counts it; true once both outputs have been written.
    auto put = [](int& output, int code, int& count) {
        output = code;
        return ++count >= 2;
    };
    DatasheetIndex::ForEachChild(
        DatasheetIndex::Container(m_manager.m_document, QStringLiteral("Sensors")), QStringLiteral("Sensor"),
        [&](const QDomElement& sensor) {
            if (DatasheetIndex::ReadInt(sensor, QStringLiteral("ID")) != sensorId)
                return true;
            DatasheetIndex::ForEachChild(
                sensor, QStringLiteral("Measurement"), [&](const QDomElement& measurement) {
                    if (DatasheetIndex::ReadInt(measurement, QStringLiteral("ID")) != measurementId)
                        return true;
                    const QString unitTag = measurement.attribute(QStringLiteral("UnitType"));
                    const QString subsetTag = measurement.attribute(QStringLiteral("UnitGroup"));
                    DatasheetIndex::ForEachChild(
                        units, QStringLiteral("UnitGroup"), [&](const QDomElement& group) {
                            // Counts the outputs written for this group and starts again at zero
                            // for the next one.
                            int count = 0;
                            DatasheetIndex::ForEachChild(group, unitName, [&](const QDomElement& unit) {
                                if (unit.attribute(tagName) != unitTag)
                                    return true;
                                const int groupId = DatasheetIndex::ReadInt(group, QStringLiteral("ID"));
                                if (!subsetTag.isEmpty()) {
                                    DatasheetIndex::ForEachChild(
                                        group, QStringLiteral("Group"), [&](const QDomElement& subset) {
                                            if (subset.attribute(tagName) != subsetTag)
                                                return true;
                                            // The general subset also serves as the US default
                                            // until a "usc" subset replaces it. With a general
                                            // Default of "m" and a "usc" Default of "ft", usTag
                                            // ends as "ft" in either order: "ft" overwrites "m",
                                            // or, if it came first, usFound stops "m" from
                                            // replacing it. Subsets for other locales are ignored.
                                            if (subset.hasAttribute(QStringLiteral("Locale"))) {
                                                if (subset.attribute(QStringLiteral("Locale")) ==
                                                    QLatin1String("usc")) {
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
                                            return true;
                                        });
                                }
                                // The group's own attributes fill in only what the subsets left
                                // open, so a subset's choice takes precedence.
                                if (!usFound && group.hasAttribute(QStringLiteral("USDefault"))) {
                                    usTag = group.attribute(QStringLiteral("USDefault"));
                                    usFound = true;
                                }
                                if (!defaultFound && group.hasAttribute(QStringLiteral("Default"))) {
                                    defaultTag = group.attribute(QStringLiteral("Default"));
                                    defaultFound = true;
                                }
                                // Last resort for a default that neither a subset nor the group
                                // names: the first unit of the group.
                                const int firstCode =
                                    DatasheetIndex::UnitCode(groupId, group.firstChildElement(unitName));
                                if (!usFound)
                                    put(usDefaultUnit, firstCode, count);
                                // When both defaults are missing, the US write brings count to 1
                                // and this one to 2, and the search ends here. When only one is
                                // missing, count stands at 1 and the walk below has to supply the
                                // other.
                                if (!defaultFound && put(defaultUnit, firstCode, count)) {
                                    done = true;
                                    return false;
                                }
                                // Translates the named tags into codes. One unit may serve as both
                                // defaults, in which case the two tests raise count from 0 to 2 on
                                // the same candidate. A named tag that matches no unit here leaves
                                // count short, and done stays false.
                                DatasheetIndex::ForEachChild(
                                    group, unitName, [&](const QDomElement& candidate) {
                                        const QString tag = candidate.attribute(tagName);
                                        if (usFound && tag == usTag &&
                                            put(usDefaultUnit, DatasheetIndex::UnitCode(groupId, candidate),
                                                count))
                                            done = true;
                                        if (!done && defaultFound && tag == defaultTag &&
                                            put(defaultUnit, DatasheetIndex::UnitCode(groupId, candidate),
                                                count))
                                            done = true;
                                        return !done;
                                    });
                                return !done;
                            });
                            return !done;
                        });
                    return !done;
                });
            return !done;
        });
    return done;
}

// Yields the factors for converted = value * scale + offset. Both codes must belong to the same
// group; on false, scale and offset are left as the caller had them.
bool DatasheetUnits::GetUnitConversion(int fromUnit, int toUnit, double& scale, double& offset) const
{
    // The code 0x0302, for example, splits into group 3 and unit 2.
    const int group = fromUnit >> 8;
    if (group != toUnit >> 8)
        return false;
    const int from = fromUnit & 0xFF;
    const int to = toUnit & 0xFF;
    // Equal codes give the identity without consulting the document, so this succeeds even for a
    // unit the document does not list.
    if (from == to) {
        scale = 1.0;
        offset = 0.0;
        return true;
    }
    double fromScale = 0.0;
    double fromOffset = 0.0;
    double toScale = 0.0;
    double toOffset = 0.0;
    DatasheetIndex::ForEachChild(
        DatasheetIndex::Container(m_manager.m_document, QStringLiteral("Units")), QStringLiteral("UnitGroup"),
        [&](const QDomElement& unitGroup) {
            if (DatasheetIndex::ReadInt(unitGroup, QStringLiteral("ID")) != group)
                return true;
            DatasheetIndex::ForEachChild(unitGroup, QStringLiteral("Unit"), [&](const QDomElement& unit) {
                const int id = DatasheetIndex::ReadInt(unit, QStringLiteral("ID"));
                if (id == from) {
                    fromScale = DatasheetIndex::ReadReal(unit, QStringLiteral("Scale"));
                    fromOffset = DatasheetIndex::ReadReal(unit, QStringLiteral("Offset"));
                }
                if (id == to) {
                    toScale = DatasheetIndex::ReadReal(unit, QStringLiteral("Scale"));
                    toOffset = DatasheetIndex::ReadReal(unit, QStringLiteral("Offset"));
                }
                return true;
            });
            return true;
        });
    // The scales start at 0.0, so a unit that was not found fails here, as does one whose Scale is
    // zero. The test must stay ahead of the division by fromScale.
    if (toScale == 0.0 || fromScale == 0.0)
        return false;
    // Each unit is described relative to a common base as base * Scale + Offset, so the source is
    // undone and the target applied. From Fahrenheit (1.8, 32) to Celsius (1, 0), scale is 1 / 1.8
    // = 0.5556 and offset is 0 - 0.5556 * 32 = -17.78, which takes 212 to 100.
    scale = toScale / fromScale;
    offset = toOffset - scale * fromOffset;
    return true;
}

// Fills two parallel lists: the tag and the code at one index belong to the same unit. The walk
// does not stop at the first match, so groups sharing the tag are pooled in document order.
bool DatasheetUnits::ListUnitsInGroup(const QString& groupTag, QStringList& unitTags,
                                      QVector<int>& unitTypes) const
{
    unitTags.clear();
    unitTypes.clear();
    DatasheetIndex::ForEachChild(DatasheetIndex::Container(m_manager.m_document, QStringLiteral("Units")),
                                 QStringLiteral("UnitGroup"), [&](const QDomElement& group) {
                                     if (group.attribute(QStringLiteral("Tag")) != groupTag)
                                         return true;
                                     const int groupId = DatasheetIndex::ReadInt(group, QStringLiteral("ID"));
                                     DatasheetIndex::ForEachChild(
                                         group, QStringLiteral("Unit"), [&](const QDomElement& unit) {
                                             unitTags.append(unit.attribute(QStringLiteral("Tag")));
                                             unitTypes.append(DatasheetIndex::UnitCode(groupId, unit));
                                             return true;
                                         });
                                     return true;
                                 });
    // False covers both an unknown group tag and a group without units.
    return !unitTags.isEmpty();
}
