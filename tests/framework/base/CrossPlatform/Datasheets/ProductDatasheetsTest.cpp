// The datasheet set that the product installs: it loads, names everything in
// each of its languages, and describes the motion sensors the game needs with
// a measurement chain the sensor model can build, and the balance's weight
// in grams, the spectrometer's ten measurements, the function generator's
// output and the computer's own sensors on their five channels.
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks an installed set of sensor, interface and unit sheets by asking the manager for each
// answer and comparing it with literal values or with the loaded XML itself. SetUp picks the
// folder and the language, then loads the set; a test body runs only if that load counted fourteen
// sensors. Tests about particular IDs use the manager's lookups, while tests about the whole set
// walk the document through Root and ForEachSensorMeasurement. A text that starts with '?' counts
// as a failed name lookup; for interface names the sign is "IFace #". The suite runs once per
// language code, so number checks repeat under each language too.
constexpr int kMotionGroup = 8;

// The test parameter is the language abbreviation. GoogleTest builds a new fixture object for each
// test and language, so a manager loaded by one test is not seen by another.
class ProductDatasheetsTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // QStringLiteral accepts only a string literal, so the folder macro has to expand to one
        // at compile time.
        m_manager.SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
        m_manager.GetResourceInfo().SetLanguageAbbreviation(QString::fromLatin1(GetParam()));
        // The count matches the fourteen IDs listed in EveryTagHasAText, so a sensor added to the
        // set changes both places, and also the record size table unless its record is 4 bytes. A
        // failed ASSERT here makes GoogleTest skip the test body, which would otherwise work on a
        // set of the wrong size.
        ASSERT_EQ(14, m_manager.SummarizeSensors());
    }
    ZHWResourceInfo& Resources() { return m_manager.GetResourceInfo(); }
    QDomElement Root() const { return m_manager.GetDocument().documentElement(); }

    // Calls visit with each Measurement that is a direct child of a Sensor, in document order.
    // When an element is absent, firstChildElement gives a null element and the loop simply does
    // not run. A return, or a failed ASSERT, inside the visitor leaves only that one call, and the
    // walk goes on with the next measurement.
    template <typename Visit> void ForEachSensorMeasurement(Visit visit) const
    {
        const QDomElement sensors = Root().firstChildElement(QStringLiteral("Sensors"));
        for (QDomElement s = sensors.firstChildElement(QStringLiteral("Sensor")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("Sensor"))) {
            for (QDomElement m = s.firstChildElement(QStringLiteral("Measurement")); !m.isNull();
                 m = m.nextSiblingElement(QStringLiteral("Measurement")))
                visit(s, m);
        }
    }

    DatasheetManager m_manager;
};

TEST_P(ProductDatasheetsTest, ListsTheMotionSensorsInTheMotionGroup)
{
    QVector<DatasheetManager::SensorListItem> motion;
    // Each item pairs the text shown in the list with the sensor ID. The IDs go into a set, so
    // neither the order of the list nor a repeated entry affects the comparison below.
    m_manager.ListSensors(kMotionGroup, motion);
    QSet<int> ids;
    for (const auto& item : motion) {
        ids.insert(item.second);
        EXPECT_FALSE(item.first.startsWith(QLatin1Char('?'))) << item.first.toStdString();
    }
    // The extra parentheses are needed: braces do not shield commas from the preprocessor, so
    // EXPECT_EQ would otherwise see too many arguments.
    EXPECT_EQ((QSet<int>{21130, 1130}), ids);
    // The two adapters belong to groups 1 and 3 at once; membership in one group does not exclude
    // another.
    for (int adapter : {1128, 1129}) {
        EXPECT_TRUE(m_manager.IsSensorInGroup(adapter, 1));
        EXPECT_TRUE(m_manager.IsSensorInGroup(adapter, 3));
    }
    for (int type : {3, 4, 5, 6, 7, 8, 16, 17, 21, 25}) {
        EXPECT_TRUE(m_manager.IsInterfaceInGroup(type, 1)) << type;
        QDomElement element;
        EXPECT_TRUE(m_manager.GetInterfaceDatasheet(type, element)) << type;
        // elementsByTagName counts matching elements at any depth, unlike firstChildElement, which
        // sees direct children only.
        EXPECT_EQ(2, element.elementsByTagName(QStringLiteral("Channel")).size()) << type;
    }
    QDomElement balance;
    ASSERT_TRUE(m_manager.GetInterfaceDatasheet(18, balance));
    EXPECT_EQ(1, balance.elementsByTagName(QStringLiteral("Channel")).size());
    EXPECT_EQ(QStringLiteral("3002"),
              balance.firstChildElement(QStringLiteral("Channel")).attribute(QStringLiteral("SensorID")));
    QDomElement wireless;
    ASSERT_TRUE(m_manager.GetInterfaceDatasheet(1042, wireless));
    EXPECT_EQ(QStringLiteral("2048"),
              wireless.firstChildElement(QStringLiteral("Channel")).attribute(QStringLiteral("SensorID")));
}

// Follows the references out of each interface's channels: a SensorID has to lead to a sensor
// entry, and an OutputType to an output sheet whose name has a text. One channel can carry both
// attributes, and then both checks apply.
TEST_P(ProductDatasheetsTest, EveryChannelNamesASensorOrOutputOfTheSet)
{
    const QDomElement interfaces = Root().firstChildElement(QStringLiteral("Interfaces"));
    for (QDomElement i = interfaces.firstChildElement(QStringLiteral("Interface")); !i.isNull();
         i = i.nextSiblingElement(QStringLiteral("Interface"))) {
        for (QDomElement c = i.firstChildElement(QStringLiteral("Channel")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("Channel"))) {
            // Interface ID and channel ID joined by a colon, so that a failure inside the nested
            // loops points at one channel.
            const std::string where =
                (i.attribute(QStringLiteral("ID")) + QLatin1Char(':') + c.attribute(QStringLiteral("ID")))
                    .toStdString();
            // The attribute is optional, so a channel without it is passed over. A value that is
            // no number becomes 0 through toInt and is then looked up as sensor 0.
            if (c.hasAttribute(QStringLiteral("SensorID")))
                EXPECT_NE(m_manager.FindSensorEntry(c.attribute(QStringLiteral("SensorID")).toInt()), nullptr)
                    << where;
            if (c.attribute(QStringLiteral("Type")) == QLatin1String("Output")) {
                QDomElement output;
                EXPECT_TRUE(
                    m_manager.GetOutputDatasheet(c.attribute(QStringLiteral("OutputType")).toInt(), output))
                    << where;
                // Output names are looked up in the sensor text table, as channel names are.
                EXPECT_FALSE(Resources()
                                 .GetSensorString(output.attribute(QStringLiteral("NameTag")))
                                 .startsWith(QLatin1Char('?')))
                    << where;
            }
        }
    }
    // The function generator's output and both spectrometers' one channel.
    QDomElement generator;
    ASSERT_TRUE(m_manager.GetInterfaceDatasheet(11, generator));
    EXPECT_EQ(QStringLiteral("Output"),
              generator.firstChildElement(QStringLiteral("Channel")).attribute(QStringLiteral("Type")));
    // Two interface types share sensor 3001, so a change to that sensor's sheet reaches both of
    // them.
    for (int type : {12, 20}) {
        QDomElement spectrometer;
        ASSERT_TRUE(m_manager.GetInterfaceDatasheet(type, spectrometer)) << type;
        EXPECT_EQ(1, spectrometer.elementsByTagName(QStringLiteral("Channel")).size()) << type;
        EXPECT_EQ(
            QStringLiteral("3001"),
            spectrometer.firstChildElement(QStringLiteral("Channel")).attribute(QStringLiteral("SensorID")))
            << type;
    }
    QDomElement sheet;
    ASSERT_TRUE(m_manager.GetSensorDatasheet(3001, sheet));
    EXPECT_EQ(10, sheet.elementsByTagName(QStringLiteral("Measurement")).size());

    // The computer's own sensors: one channel each, numbered from 0, the
    // sound sensor on channel 1.
    QDomElement onBoard;
    ASSERT_TRUE(m_manager.GetInterfaceDatasheet(23, onBoard));
    // The two lists grow together, one entry per channel in document order, so equal positions
    // describe the same channel. Comparing vectors rather than sets also fixes the order: sensor
    // 2013 has to come fourth, on channel 3, although its ID is lower than those of channels 1 and
    // 2.
    QVector<int> channelIds;
    QVector<int> sensorIds;
    for (QDomElement c = onBoard.firstChildElement(QStringLiteral("Channel")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("Channel"))) {
        channelIds.append(c.attribute(QStringLiteral("ID")).toInt());
        sensorIds.append(c.attribute(QStringLiteral("SensorID")).toInt());
    }
    EXPECT_EQ((QVector<int>{0, 1, 2, 3, 4}), channelIds);
    EXPECT_EQ((QVector<int>{2012, 2014, 2015, 2013, 2017}), sensorIds);
}

// Resolves the tags of sensors, measurements, units, interfaces and channels in the language of
// this run. A text present in one language but absent in another therefore fails only under the
// language that lacks it.
TEST_P(ProductDatasheetsTest, EveryTagHasAText)
{
    for (const int id : {21130, 1130, 2048, 2027, 2029, 3001, 3002, 1128, 1129, 2012, 2013, 2014, 2015, 2017}) {
        EXPECT_FALSE(Resources().GetSensorName(id).startsWith(QLatin1Char('?'))) << id;
        EXPECT_FALSE(Resources().GetSensorListName(id).startsWith(QLatin1Char('?'))) << id;
        EXPECT_FALSE(m_manager.FindSensorEntry(id)->name.startsWith(QLatin1Char('?'))) << id;
    }
    // Measurement names, symbols and units come from three separate lookups, so a tag known to one
    // of them proves nothing for the others.
    ForEachSensorMeasurement([&](const QDomElement& sensor, const QDomElement& measurement) {
        const QString where = sensor.attribute(QStringLiteral("ID")) + QLatin1Char(':') +
                              measurement.attribute(QStringLiteral("ID"));
        for (const char* attribute : {"NameTag", "ShortNameTag"}) {
            const QString tag = measurement.attribute(QLatin1String(attribute));
            EXPECT_FALSE(Resources().GetMeasurementString(tag).startsWith(QLatin1Char('?')))
                << where.toStdString();
        }
        EXPECT_FALSE(Resources()
                         .GetSymbolString(measurement.attribute(QStringLiteral("SymbolTag")))
                         .startsWith(QLatin1Char('?')))
            << where.toStdString();
        const QString unit = measurement.attribute(QStringLiteral("UnitType"));
        // A measurement may leave out its unit, and then there is no unit text to look up.
        if (!unit.isEmpty()) {
            EXPECT_FALSE(Resources().GetUnitString(unit).startsWith(QLatin1Char('?'))) << where.toStdString();
        }
    });
    QStringList tags;
    QVector<int> ids;
    // Fills a list of tags and a list of IDs; only the IDs are needed here, because the names are
    // looked up by ID.
    ASSERT_TRUE(m_manager.ListGenericMeasurements(tags, ids));
    for (int id : ids)
        EXPECT_FALSE(Resources().GetGenericMeasurementName(id).startsWith(QLatin1Char('?'))) << id;
    // Every device model and the interfaces of this set have a name.
    for (int type : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,    10,   11,   12,  13,
                     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 1024, 1029, 1042, 1046})
        EXPECT_FALSE(Resources().GetInterfaceName(type).startsWith(QStringLiteral("IFace #"))) << type;
    // The loop above asks for names by interface number; this part checks that the NameTag written
    // in each interface element is itself a key of the interface table.
    const QStringList interfaceKeys = Resources().GetTableKeys(ZDatasheetStringsFile::InterfaceSection);
    const QDomElement interfaces = Root().firstChildElement(QStringLiteral("Interfaces"));
    for (QDomElement i = interfaces.firstChildElement(QStringLiteral("Interface")); !i.isNull();
         i = i.nextSiblingElement(QStringLiteral("Interface"))) {
        EXPECT_TRUE(interfaceKeys.contains(i.attribute(QStringLiteral("NameTag"))))
            << i.attribute(QStringLiteral("NameTag")).toStdString();
        for (QDomElement c = i.firstChildElement(QStringLiteral("Channel")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("Channel")))
            // Channel names are sensor texts.
            EXPECT_FALSE(Resources()
                             .GetSensorString(c.attribute(QStringLiteral("NameTag")))
                             .startsWith(QLatin1Char('?')))
                << c.attribute(QStringLiteral("NameTag")).toStdString();
    }
}

// Fixes the numeric unit codes, some conversion factors between them, and the unit choices and
// defaults that measurements get.
TEST_P(ProductDatasheetsTest, UnitsCarryTheCodesAndScalesOfTheDataStore)
{
    // The high byte of a code is its group and the low byte the unit inside it: "m" is 1280 = 5 *
    // 256 + 0 and "ft" is 1284 = 5 * 256 + 4. Codes inside a group can have gaps, as from 1284 to
    // 1286, so a code cannot be derived from a unit's position in this table.
    const struct
    {
        const char* tag;
        int code;
    } codes[] = {
        {"s", 256},     {"ms", 257},   {"us", 258},   {"min", 259},  {"m", 1280},   {"cm", 1281},
        {"mm", 1282},   {"in", 1283},  {"ft", 1284},  {"km", 1286},  {"ms2", 2048}, {"grav", 2049},
        {"fts2", 2050}, {"mps", 2304}, {"fps", 2305}, {"kph", 2306}, {"Hz", 7936},  {"kg", 10496},
        {"g", 10497},   {"mg", 10498}, {"lb", 10499}, {"oz", 10500},
    };
    for (const auto& c : codes)
        EXPECT_EQ(c.code, m_manager.GetUnitTypeFromTag(QString::fromLatin1(c.tag))) << c.tag;

    double scale = 0.0;
    // Starts at a value other than the expected 0.0, so the check after the first conversion
    // passes only if the call really wrote the offset.
    double offset = 1.0;
    ASSERT_TRUE(m_manager.GetUnitConversion(1280, 1284, scale, offset));
    // The scale multiplies a value in the first unit to give the second: 10 m * 3.28084 is about
    // 32.8 ft. In the same way 36 km/h / 3.6 gives 10 m/s below.
    EXPECT_NEAR(1.0 / 0.3048, scale, 1e-12);
    EXPECT_EQ(0.0, offset);
    ASSERT_TRUE(m_manager.GetUnitConversion(2048, 2049, scale, offset));
    EXPECT_NEAR(1.0 / 9.80665, scale, 1e-12);
    ASSERT_TRUE(m_manager.GetUnitConversion(2306, 2304, scale, offset));
    EXPECT_NEAR(1.0 / 3.6, scale, 1e-12);
    // Grams to pounds and ounces (international avoirdupois).
    ASSERT_TRUE(m_manager.GetUnitConversion(10497, 10499, scale, offset));
    EXPECT_NEAR(1.0 / 453.59237, scale, 1e-12);
    ASSERT_TRUE(m_manager.GetUnitConversion(10497, 10500, scale, offset));
    // One sixteenth of the pound used above: 453.59237 / 16 = 28.349523125.
    EXPECT_NEAR(1.0 / 28.349523125, scale, 1e-12);

    // Measurement units and subsets name units of the same group.
    ForEachSensorMeasurement([&](const QDomElement& sensor, const QDomElement& measurement) {
        const QString unit = measurement.attribute(QStringLiteral("UnitType"));
        // Leaves only this visit; measurements without a unit have no choices to check.
        if (unit.isEmpty())
            return;
        QVector<int> choices;
        int defaultUnit = -1;
        EXPECT_TRUE(m_manager.GetUnitChoices(unit, measurement.attribute(QStringLiteral("UnitGroup")),
                                             choices, defaultUnit))
            << unit.toStdString();
        EXPECT_TRUE(choices.contains(defaultUnit)) << unit.toStdString();
        // Shifting by eight bits drops the unit and keeps the group, so metres and feet agree
        // (1280 >> 8 and 1284 >> 8 are both 5), while metres and seconds (256 >> 8 is 1) would
        // not.
        EXPECT_EQ(m_manager.GetUnitTypeFromTag(unit) >> 8, defaultUnit >> 8) << unit.toStdString();
    });
    // The three calls below reuse both variables. Each expected pair differs from the one before
    // it, so values left over from an earlier call cannot pass.
    int defaultUnit = -1;
    int usDefaultUnit = -1;
    EXPECT_TRUE(m_manager.GetDefaultUnitTypes(21130, 1, defaultUnit, usDefaultUnit));
    EXPECT_EQ(1280, defaultUnit);
    EXPECT_EQ(1284, usDefaultUnit);
    EXPECT_TRUE(m_manager.GetDefaultUnitTypes(2048, 2, defaultUnit, usDefaultUnit));
    EXPECT_EQ(2304, defaultUnit);
    EXPECT_EQ(2305, usDefaultUnit);
    // A balance shows grams everywhere.
    EXPECT_TRUE(m_manager.GetDefaultUnitTypes(3002, 1, defaultUnit, usDefaultUnit));
    EXPECT_EQ(10497, defaultUnit);
    EXPECT_EQ(10497, usDefaultUnit);
}

// Collects the measurements by sensor, then checks how they refer to each other, how many bytes
// each sensor's record takes, and the exact chain of the motion sensor 21130.
TEST_P(ProductDatasheetsTest, MeasurementsNameKnownQuantitiesAndFormAnOrderedMacroChain)
{
    // Sensor ID to measurement ID to element. QMap keeps its keys in ascending order, and
    // inserting an ID a second time for one sensor replaces the earlier element.
    QMap<int, QMap<int, QDomElement>> bySensor;
    ForEachSensorMeasurement([&](const QDomElement& sensor, const QDomElement& measurement) {
        const QString type = measurement.attribute(QStringLiteral("MeasType"));
        if (!type.isEmpty()) {
            EXPECT_NE(-1, m_manager.GetGenericMeasurementIDFromTag(type)) << type.toStdString();
        }
        bySensor[sensor.attribute(QStringLiteral("ID")).toInt()].insert(
            measurement.attribute(QStringLiteral("ID")).toInt(), measurement);
    });
    // Every input names a measurement of the same sensor, and the inputs never loop.
    for (auto sensor = bySensor.constBegin(); sensor != bySensor.constEnd(); ++sensor) {
        const QMap<int, QDomElement>& measurements = sensor.value();
        int recordSize = 0;
        for (auto m = measurements.constBegin(); m != measurements.constEnd(); ++m) {
            // A measurement without DataSize adds 0, because toInt of an absent attribute is 0;
            // only those that state a size count towards the record.
            recordSize += m.value().attribute(QStringLiteral("DataSize")).toInt();
            // Walks breadth first through everything this measurement depends on. For measurement
            // 3 of sensor 21130 the queue holds 3, then 2, 1 and 0, and ends there because 0 has
            // no inputs.
            QSet<int> seen{m.key()};
            QList<int> pending{m.key()};
            while (!pending.isEmpty()) {
                const QDomElement current = measurements.value(pending.takeFirst());
                const QStringList inputs =
                    current.attribute(QStringLiteral("Inputs")).split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (const QString& input : inputs) {
                    ASSERT_TRUE(measurements.contains(input.toInt())) << sensor.key() << ":" << m.key();
                    // Meeting the starting measurement again means a loop. Each measurement takes
                    // its turn as the start, so a loop of any length is found from one of its own
                    // members.
                    ASSERT_TRUE(input.toInt() != m.key()) << sensor.key() << " loops at " << m.key();
                    // Queues an input once only. Without this, a loop that does not contain the
                    // starting measurement would keep the walk running forever.
                    if (!seen.contains(input.toInt())) {
                        seen.insert(input.toInt());
                        pending.append(input.toInt());
                    }
                }
            }
        }
        // The adapters' 7-byte records, the edge-timed motion sensor's none,
        // the heart-rate strap's 2-byte rate, the motion sensors' echo times.
        // The balance's weight is an 8-byte double; the computer's own
        // sensors read the records their sources give: 24, 16, 8, 8 and 32
        // bytes on channels 0 to 4.
        const QMap<int, int> sizes{{1128, 7}, {1129, 7}, {1130, 0}, {2029, 2},  {3002, 8},  {3001, 20},
                                   {2012, 24}, {2014, 16}, {2015, 8}, {2013, 8}, {2017, 32}};
        // Sensors absent from the table are expected to have 4-byte records; of the IDs used in
        // this suite these are 21130, 2048 and 2027.
        const int expected = sizes.value(sensor.key(), 4);
        EXPECT_EQ(expected, recordSize) << sensor.key();
    }

    // The digital-plug motion sensor: raw echo time -> USoundPos -> Derivative -> Derivative.
    const QMap<int, QDomElement>& motion = bySensor.value(21130);
    // Measurement 4 has to exist but is not part of the chain compared below.
    EXPECT_EQ((QList<int>{0, 1, 2, 3, 4, 100}), motion.keys());
    const struct
    {
        int id;
        const char* type;
        const char* inputs;
        const char* measType;
    } chain[] = {
        {0, "RawDigital", "", "Time"},      {1, "USoundPos", "0", "Position"},
        {2, "Derivative", "1", "Velocity"}, {3, "Derivative", "2", "Acceleration"},
        {100, "Constant", "", "Velocity"},
    };
    for (const auto& link : chain) {
        // An unknown ID gives a null element with empty attributes, so a lost link fails the
        // comparisons instead of crashing.
        const QDomElement m = motion.value(link.id);
        EXPECT_EQ(QLatin1String(link.type), m.attribute(QStringLiteral("Type"))) << link.id;
        EXPECT_EQ(QLatin1String(link.inputs), m.attribute(QStringLiteral("Inputs"))) << link.id;
        EXPECT_EQ(QLatin1String(link.measType), m.attribute(QStringLiteral("MeasType"))) << link.id;
    }
    // The speed of sound in air at 20 degrees Celsius, in the constant and in the position macro.
    EXPECT_EQ(QStringLiteral("343"), motion.value(100).attribute(QStringLiteral("Value")));
    EXPECT_EQ(QStringLiteral("SpeedOfSound"), motion.value(100).attribute(QStringLiteral("ConstType")));
    // The speed appears both here and in constant 100, so a change has to be made in both. The
    // comparison is between texts, so "343.0" would fail as well.
    EXPECT_EQ(QStringLiteral("343"), motion.value(1).attribute(QStringLiteral("Params")));
    // 20 samples a second: the default document's "SamplePeriod" of 0.05 s.
    QDomElement sheet;
    ASSERT_TRUE(m_manager.GetSensorDatasheet(21130, sheet));
    EXPECT_EQ(QStringLiteral("20Hz"), sheet.attribute(QStringLiteral("DefaultRate")));

    QVector<int> constantIds;
    QStringList names;
    QStringList units;
    QVector<double> values;
    // Fills four lists in which the same position describes the same constant.
    m_manager.GetSensorConstants(2048, constantIds, names, units, values);
    EXPECT_EQ((QVector<int>{100}), constantIds);
    EXPECT_EQ((QVector<double>{343.0}), values);
    // value(0) gives an empty string for an empty list, where an index would go out of range.
    EXPECT_EQ(QStringLiteral("m/s"), units.value(0));
}

// Five tests in three languages make fifteen runs.
INSTANTIATE_TEST_SUITE_P(InEachLanguage, ProductDatasheetsTest, ::testing::Values("enu", "dex", "frf"));

} // namespace
