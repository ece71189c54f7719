/*
 * Queries a loaded DatasheetManager for interfaces, name tags, units, generic measurements,
 * measurement lists and constants, and pins the results for hits and misses. The fixture loads the
 * shared datasheet set anew for each test, so the expected IDs rest on that set's contents. The
 * unit conversion test and the one on an unloaded manager stand outside the fixture and bring
 * their own state. Unit codes hold the group ID above the low byte and the unit ID in it, so 0x504
 * is unit 4 of group 5. Misses differ by query, which is why many tests seed the outputs first.
 */
#include "DatasheetTestSet.h"
#include "support/MessageCapture.h"

namespace {

class DatasheetQueriesTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no query runs against a set
    // that loaded with the wrong count.
    void SetUp() override { ASSERT_EQ(4, m_set.LoadFixtures()); }
    DatasheetManager& Manager() { return m_set.Manager(); }
    // GoogleTest builds a new fixture object for each test, so no test sees another's folder or
    // manager.
    DatasheetTestSet m_set;
};

TEST_F(DatasheetQueriesTest, InterfacesAndOutputsAreFoundByANonZeroId)
{
    QDomElement element;
    // ID 0 is refused here, whereas GetSensorNameTag(0) does match a sensor that has no ID.
    EXPECT_FALSE(Manager().GetInterfaceDatasheet(0, element));
    EXPECT_FALSE(Manager().GetOutputDatasheet(0, element));
    // The failed lookups must leave the element null, which also proves that the later hits filled
    // it.
    EXPECT_TRUE(element.isNull());
    EXPECT_FALSE(Manager().GetInterfaceDatasheet(99, element));
    ASSERT_TRUE(Manager().GetInterfaceDatasheet(3, element));
    EXPECT_EQ(QStringLiteral("Tendril"), element.attribute(QStringLiteral("NameTag")));
    ASSERT_TRUE(Manager().GetOutputDatasheet(4, element));
    EXPECT_EQ(QStringLiteral("Generator"), element.attribute(QStringLiteral("NameTag")));

    QVector<DatasheetManager::SensorListItem> interfaces;
    Manager().ListInterfacesInGroup(1, interfaces);
    EXPECT_EQ((QVector<DatasheetManager::SensorListItem>{{QStringLiteral("Tendril"), 3}}), interfaces);
    // The vector still holds the entry of group 1 when it is passed again; one item in total is
    // expected afterwards.
    Manager().ListInterfacesInGroup(2, interfaces);
    EXPECT_EQ(1, interfaces.size());
}

TEST_F(DatasheetQueriesTest, NameTagsComeFromTheFirstMatchingElements)
{
    EXPECT_EQ(QStringLiteral("Motion"), Manager().GetSensorNameTag(1001));
    // An absent ID reads as 0.
    EXPECT_EQ(QStringLiteral("NoId"), Manager().GetSensorNameTag(0));
    // An unknown sensor gives an empty string, not a placeholder. QString compares null and empty
    // as equal, so this does not tell the two apart.
    EXPECT_EQ(QString(), Manager().GetSensorNameTag(4242));
    EXPECT_EQ(QStringLiteral("MotionList"), Manager().GetSensorListNameTag(1001));
    EXPECT_EQ(QStringLiteral("Thermometer"), Manager().GetSensorListNameTag(2002));
    EXPECT_EQ(QStringLiteral("Position"), Manager().GetMeasurementNameTag(1001, 1));
    // Found under the second Sensor of the same id.
    EXPECT_EQ(QStringLiteral("Late"), Manager().GetMeasurementNameTag(1001, 7));
    EXPECT_EQ(QStringLiteral("km"), Manager().GetMeasurementUnitTypeTag(1001, 7));
    // The search goes on through later sensors with the same ID, as for measurement 7, and gives
    // an empty string only when none of them has the measurement.
    EXPECT_EQ(QString(), Manager().GetMeasurementNameTag(1001, 99));
}

TEST_F(DatasheetQueriesTest, UnitTagsAndCodesMapBothWays)
{
    // A tag resolves to group ID * 256 + unit ID. The ID is not cut to a byte, so unit 300 of
    // group 2 gives 512 + 300 = 812. Unknown and empty tags give -1.
    const struct
    {
        const char* tag;
        int code;
    } cases[] = {
        {"m", 0x500},                                       // the first of two groups holding "m"
        {"ft", 0x504}, {"K", 0x1402}, {"overflowing", 812}, // unit ID 300 in group 2 spills into the group
        {"nope", -1},  {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, Manager().GetUnitTypeFromTag(QString::fromLatin1(c.tag))) << c.tag;

    EXPECT_EQ(QStringLiteral("ft"), Manager().GetUnitTag(0x504));
    // The reverse lookup uses the group in the code, so 0x1405 finds the "m" of group 20 that the
    // tag lookup, stopping at group 5, does not return.
    EXPECT_EQ(QStringLiteral("m"), Manager().GetUnitTag(0x1405));
    // 812 is 0x32C, which reads back as unit 44 of group 3, so a unit ID above 255 does not
    // survive the round trip.
    EXPECT_EQ(QString(), Manager().GetUnitTag(812));
    EXPECT_EQ(QString(), Manager().GetUnitTag(-1));
    EXPECT_EQ(5, Manager().GetUnitGroupIDFromTag(QStringLiteral("Length")));
    // The two group lookups take different kinds of tag: this one knows only group tags and the
    // next only unit tags, so "m" fails here and "Length" fails there.
    EXPECT_EQ(-1, Manager().GetUnitGroupIDFromTag(QStringLiteral("m")));
    EXPECT_EQ(5, Manager().GetUnitGroupIDOfUnitTag(QStringLiteral("m")));
    EXPECT_EQ(20, Manager().GetUnitGroupIDOfUnitTag(QStringLiteral("K")));
    EXPECT_EQ(-1, Manager().GetUnitGroupIDOfUnitTag(QStringLiteral("Length")));
}

TEST_F(DatasheetQueriesTest, UnitChoicesFollowTheSubsetOfTheManagersLanguage)
{
    // The codes are not contiguous, so a caller must take them from the list and cannot count up
    // from the first.
    const QVector<int> allLengths{0x500, 0x501, 0x502, 0x503, 0x504, 0x506, 0x508};
    // A subset for the manager's language, "enu", wins over one without a locale whichever comes
    // first in the document. If neither exists, the whole group is offered, as for a subset that
    // only "fra" has. A group without a default still yields one of its units.
    const struct
    {
        const char* name;
        const char* unit;
        const char* subset;
        QVector<int> codes;
        int defaultUnit;
    } cases[] = {
        {"whole group, group default", "cm", "", allLengths, 0x500},
        // The subset without a locale: its units in document order, its default outside them.
        {"subset for every language", "m", "Distances", {0x501, 0x504}, 0x502},
        {"subset for enu after one for every language", "m", "Track", {0x500, 0x506}, 0x506},
        {"subset for enu before one for every language", "m", "Lane", {0x501}, 0x500},
        {"subset only for fra", "m", "Pier", allLengths, 0x500},
        {"subset that does not exist", "m", "Nowhere", allLengths, 0x500},
        {"group without default", "fts2", "", {0x800, 0x802}, 0x802},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The seeded -5 would show up in the comparison if the call appended to the list instead
        // of replacing it.
        QVector<int> codes{-5};
        int defaultUnit = -5;
        // Only an unknown unit makes the call fail; a missing subset still returns true.
        EXPECT_TRUE(Manager().GetUnitChoices(QString::fromLatin1(c.unit), QString::fromLatin1(c.subset),
                                             codes, defaultUnit));
        EXPECT_EQ(c.codes, codes);
        EXPECT_EQ(c.defaultUnit, defaultUnit);
    }
    QVector<int> codes{1, 2};
    int defaultUnit = 7;
    // Failure here resets the outputs: the list is emptied and the default becomes -1.
    // GetDefaultUnitTypes and GetUnitConversion leave theirs as they were.
    EXPECT_FALSE(Manager().GetUnitChoices(QStringLiteral("nope"), QString(), codes, defaultUnit));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(-1, defaultUnit);
}

TEST_F(DatasheetQueriesTest, DefaultUnitTypesFollowSubsetsThenGroupDefaults)
{
    // The -7 entries are the seeds, so they mark outputs that must not be written. In the "usc
    // subset naming no unit" row the first default is already stored as 0x1400 when the US one
    // fails, so false does not mean that both outputs are untouched.
    const struct
    {
        const char* name;
        int sensor;
        int measurement;
        bool found;
        int defaultUnit;
        int usDefaultUnit;
    } cases[] = {
        {"subset default and usc subset", 1001, 1, true, 0x502, 0x503},
        {"group defaults", 1001, 2, true, 0x900, 0x901},
        {"neither subsets nor defaults: the first unit", 1001, 3, true, 0x800, 0x800},
        {"measurement of a later sensor with the id", 1001, 7, true, 0x500, 0x504},
        {"usc subset naming no unit", 2002, 1, false, 0x1400, -7},
        {"unknown sensor", 4242, 1, false, -7, -7},
        {"unknown measurement", 1001, 99, false, -7, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each row, with a value that is no unit code, so a result of an earlier
        // row cannot pass for this one's.
        int defaultUnit = -7;
        int usDefaultUnit = -7;
        EXPECT_EQ(c.found,
                  Manager().GetDefaultUnitTypes(c.sensor, c.measurement, defaultUnit, usDefaultUnit));
        EXPECT_EQ(c.defaultUnit, defaultUnit);
        EXPECT_EQ(c.usDefaultUnit, usDefaultUnit);
    }
}

// GoogleTest does not allow TEST and TEST_F in one suite, so this test needs a suite name of its
// own.
TEST(DatasheetUnitConversion, ScaleAndOffsetBetweenTwoUnitsOfAGroup)
{
    DatasheetTestSet set;
    // The set has no sensors, so the count that Load returns says nothing here and is not tested.
    set.Load(QStringLiteral("<D><Units>"
                            "<UnitGroup ID='1'><Unit ID='2' Scale='1' Offset='0'/>"
                            "<Unit ID='5' Scale='1.8' Offset='32'/><Unit ID='6' Offset='3'/>"
                            "<Unit ID='7' Scale='nan'/></UnitGroup>"
                            "<UnitGroup ID='2'><Unit ID='2' Scale='1'/></UnitGroup>"
                            "</Units></D>"));
    // The results apply as to = from * scale + offset. With Scale 1.8 and Offset 32, 100 in unit 2
    // becomes 212 in unit 5, and back it is 212 / 1.8 - 32 / 1.8 = 100. The rows with -9.0 expect
    // failure and untouched outputs.
    const struct
    {
        const char* name;
        int from;
        int to;
        bool converts;
        double scale;
        double offset;
    } cases[] = {
        {"to the scaled unit", 0x0102, 0x0105, true, 1.8, 32.0},
        {"back", 0x0105, 0x0102, true, 1.0 / 1.8, -32.0 / 1.8},
        {"the same unit", 0x0102, 0x0102, true, 1.0, 0.0},
        {"across groups", 0x0102, 0x0202, false, -9.0, -9.0},
        {"a unit without Scale", 0x0102, 0x0106, false, -9.0, -9.0},
        {"a unit whose Scale is no number", 0x0107, 0x0102, false, -9.0, -9.0},
        {"a unit that does not exist", 0x0103, 0x0105, false, -9.0, -9.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double scale = -9.0;
        double offset = -9.0;
        EXPECT_EQ(c.converts, set.Manager().GetUnitConversion(c.from, c.to, scale, offset));
        // Compared within a few units in the last place, since the quotients by 1.8 are not exact
        // in binary.
        EXPECT_DOUBLE_EQ(c.scale, scale);
        EXPECT_DOUBLE_EQ(c.offset, offset);
    }
}

TEST_F(DatasheetQueriesTest, UnitsOfAGroupAreListedByItsTag)
{
    // Both lists start with a stale entry to prove that the call replaces their contents.
    QStringList tags{QStringLiteral("old")};
    QVector<int> codes{7};
    EXPECT_TRUE(Manager().ListUnitsInGroup(QStringLiteral("Velocity"), tags, codes));
    EXPECT_EQ((QStringList{QStringLiteral("mps"), QStringLiteral("fps")}), tags);
    EXPECT_EQ((QVector<int>{0x900, 0x901}), codes);
    // An unknown group fails and also empties both lists, so the results of the previous call do
    // not linger.
    EXPECT_FALSE(Manager().ListUnitsInGroup(QStringLiteral("Nothing"), tags, codes));
    EXPECT_TRUE(tags.isEmpty());
    EXPECT_TRUE(codes.isEmpty());
}

TEST_F(DatasheetQueriesTest, GenericMeasurementsByTagIdAndUnitGroup)
{
    EXPECT_EQ(13, Manager().GetGenericMeasurementIDFromTag(QStringLiteral("Velocity")));
    // "Length" is the tag of a unit group, not of a generic measurement, so it is not found.
    EXPECT_EQ(-1, Manager().GetGenericMeasurementIDFromTag(QStringLiteral("Length")));
    EXPECT_EQ(QStringLiteral("Acceleration"), Manager().GetGenericMeasurementTag(10));
    EXPECT_EQ(QString(), Manager().GetGenericMeasurementTag(99));

    QStringList tags;
    QVector<int> ids;
    EXPECT_TRUE(Manager().ListGenericMeasurements(tags, ids));
    // The order is not sorted by ID: 13 comes before 10.
    EXPECT_EQ((QVector<int>{1, 6, 7, 13, 10, 20, 30}), ids);
    // Tags and IDs run in parallel, so index 2 belongs to ID 7.
    EXPECT_EQ(QStringLiteral("Distance"), tags[2]);

    QStringList groups;
    // Each group once, with its Default-marked measurement (Distance over Position).
    EXPECT_TRUE(Manager().ListGenericMeasurementUnitGroups(ids, groups, false));
    EXPECT_EQ((QVector<int>{1, 7, 13, 10, 20, 30}), ids);
    EXPECT_EQ((QStringList{QStringLiteral("Time"), QStringLiteral("Length"), QStringLiteral("Velocity"),
                           QStringLiteral("Acceleration"), QStringLiteral("Temperature"),
                           QStringLiteral("NoSuchGroup")}),
              groups);
    // With true, measurements that share a group are all listed and the group tag repeats: IDs 6
    // and 7 both carry "Length", while the call with false kept only 7.
    EXPECT_TRUE(Manager().ListGenericMeasurementUnitGroups(ids, groups, true));
    EXPECT_EQ((QVector<int>{1, 6, 7, 13, 10, 20, 30}), ids);
    EXPECT_EQ(QStringLiteral("Length"), groups[1]);
    EXPECT_EQ(QStringLiteral("Length"), groups[2]);
}

TEST_F(DatasheetQueriesTest, MeasurementListsLeaveInternalOnesOutAndConstantsApart)
{
    QString sensorName;
    // The seeded entries must survive, because this call appends to names and visible. A caller
    // that reuses the lists has to clear them first.
    QStringList names{QStringLiteral("kept")};
    QVector<bool> visible{false};
    QStringList constantNames;
    QVector<double> constantValues;
    EXPECT_TRUE(
        Manager().GetSensorMeasurementList(1001, sensorName, names, visible, constantNames, constantValues));
    EXPECT_EQ(QStringLiteral("Motion Sensor"), sensorName);
    EXPECT_EQ((QStringList{QStringLiteral("kept"), QStringLiteral("Position"), QStringLiteral("Velocity"),
                           QStringLiteral("Channel 2")}),
              names);
    EXPECT_EQ((QVector<bool>{false, true, true, false}), visible);
    // "?Secret?" shows how a tag without a string appears: between question marks. It is listed
    // here, although GetSensorConstants leaves it out.
    EXPECT_EQ(
        (QStringList{QStringLiteral("Speed of sound"), QStringLiteral("?Secret?"), QStringLiteral("Factor")}),
        constantNames);
    EXPECT_EQ((QVector<double>{343.5, 1.0, 2.5}), constantValues);

    // An unknown sensor still returns true, so only the empty name list and the placeholder name
    // reveal the miss.
    names.clear();
    EXPECT_TRUE(
        Manager().GetSensorMeasurementList(4242, sensorName, names, visible, constantNames, constantValues));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(QStringLiteral("?%1?"), sensorName);
}

TEST_F(DatasheetQueriesTest, TimingListsOfferInternalMeasurementsOfTheModeAndShowTheMaskedKinds)
{
    // kinds is a bit mask: 2 makes only Velocity visible. Position stays hidden even with 7, and
    // the internal echo measurement is missing under mode 0.
    const struct
    {
        const char* name;
        int mode;
        int kinds;
        QStringList names;
        QVector<bool> visible;
    } cases[] = {
        // Mode 33 tests bit 1, which the internal echo measurement has.
        {"mode 33, velocities",
         33,
         2,
         {QStringLiteral("?Echo?"), QStringLiteral("Position"), QStringLiteral("Velocity"),
          QStringLiteral("Channel 2")},
         {false, false, true, false}},
        {"mode 0, every kind",
         0,
         7,
         {QStringLiteral("Position"), QStringLiteral("Velocity"), QStringLiteral("Channel 2")},
         {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString sensorName;
        // New lists for each row, so that every comparison sees the result of one call alone.
        QStringList names;
        QVector<bool> visible;
        QStringList constantNames;
        QVector<double> constantValues;
        EXPECT_TRUE(Manager().GetSensorMeasurementListForTiming(1001, c.mode, c.kinds, sensorName, names,
                                                                visible, constantNames, constantValues));
        EXPECT_EQ(c.names, names);
        EXPECT_EQ(c.visible, visible);
        // The constants do not depend on mode or kinds: both rows get all three.
        EXPECT_EQ(3, constantNames.size());
    }
}

TEST_F(DatasheetQueriesTest, ConstantsLeaveHiddenOnesOutAndNameTheirUnits)
{
    QVector<int> ids;
    QStringList names;
    QStringList units;
    QVector<double> values;
    EXPECT_TRUE(Manager().GetSensorConstants(1001, ids, names, units, values));
    // The four lists run in parallel, and the gap at 101 shows that a constant is left out rather
    // than given an empty entry.
    EXPECT_EQ((QVector<int>{100, 102}), ids);
    EXPECT_EQ((QStringList{QStringLiteral("Speed of sound"), QStringLiteral("Factor")}), names);
    // "DefaultUnit" wins over "UnitType"; no unit at all names nothing.
    EXPECT_EQ((QStringList{QStringLiteral("ft/s"), QString()}), units);
    EXPECT_EQ((QVector<double>{343.5, 2.5}), values);
    // An unknown sensor returns true and leaves the lists alone, so the two IDs of the previous
    // call remain. The result does not tell whether the sensor exists.
    EXPECT_TRUE(Manager().GetSensorConstants(4242, ids, names, units, values));
    EXPECT_EQ(2, ids.size());
}

TEST(DatasheetQueriesBeforeLoading, FindNothingAndLogNothing)
{
    DatasheetManager manager;
    // The capture has to exist before the first query, or a message from it would be missed.
    MessageCapture capture;
    QDomElement element;
    int defaultUnit = 3;
    QVector<int> codes;
    double scale = 2.0;
    double offset = 2.0;
    EXPECT_FALSE(manager.GetInterfaceDatasheet(3, element));
    EXPECT_EQ(-1, manager.GetUnitTypeFromTag(QStringLiteral("m")));
    EXPECT_FALSE(manager.GetUnitChoices(QStringLiteral("m"), QString(), codes, defaultUnit));
    EXPECT_FALSE(manager.GetUnitConversion(0x500, 0x501, scale, offset));
    EXPECT_EQ(-1, manager.GetGenericMeasurementIDFromTag(QStringLiteral("Time")));
    EXPECT_TRUE(capture.GetLines().isEmpty());
}

} // namespace
