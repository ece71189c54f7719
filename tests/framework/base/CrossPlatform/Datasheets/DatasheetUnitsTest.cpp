/*
 * Checks DatasheetUnits directly, built on a loaded manager, for unit choices, default units,
 * group listings and conversions. Both tests write the same small XML set through
 * DatasheetTestSet, load it, and only then construct the DatasheetUnits object. The set is laid
 * out so that each source of a default, whether subset, group or US entry, can be told apart by
 * the code it gives.
 */
#include "Datasheets/DatasheetUnits.h"

#include "DatasheetTestSet.h"

// Two groups share the tag "Speed"; group 3 has a subset for every language
// and one for the manager's language ("enu"), and a US default.
static const char kUnitsSet[] =
    "<D><Sensors><Sensor ID='7'><Measurement ID='1' UnitType='kmh' UnitGroup='Road'/>"
    "<Measurement ID='2' UnitType='mps'/></Sensor></Sensors>"
    "<Units>"
    "<UnitGroup ID='3' Tag='Speed' Default='mps' USDefault='mph'>"
    "<Unit ID='0' Tag='mps' Scale='1'/><Unit ID='1' Tag='kmh' Scale='3.6'/>"
    "<Unit ID='2' Tag='mph' Scale='2.2369362920544'/><Unit ID='3' Tag='kn' Scale='0'/>"
    "<Group Tag='Road' Units='kmh,mph' Default='mph'/>"
    "<Group Tag='Road' Locale='enu' Units='mps,kmh' Default='kmh'/>"
    "<Group Tag='Road' Locale='usc' Default='mph'/>"
    "</UnitGroup>"
    "<UnitGroup ID='4' Tag='Speed'><Unit ID='9' Tag='fps' Scale='3.28'/></UnitGroup>"
    "</Units></D>";

TEST(DatasheetUnits, ChoicesDefaultsAndGroupsComeFromTheUnitsContainer)
{
    // The order matters: the set is loaded first, and the units object then reads through its
    // manager.
    DatasheetTestSet set;
    set.Load(QString::fromLatin1(kUnitsSet));
    const DatasheetUnits units(set.Manager());

    QVector<int> codes;
    int defaultUnit = -1;
    // Two "Road" subsets could match. The "enu" one gives mps and kmh with default kmh, 0x301; the
    // one without a locale would have given mph, 0x302.
    ASSERT_TRUE(units.GetUnitChoices(QStringLiteral("kmh"), QStringLiteral("Road"), codes, defaultUnit));
    EXPECT_EQ(codes, (QVector<int>{0x300, 0x301})) << "the subset of the manager's language";
    EXPECT_EQ(defaultUnit, 0x301);
    ASSERT_TRUE(units.GetUnitChoices(QStringLiteral("kmh"), QString(), codes, defaultUnit));
    EXPECT_EQ(codes, (QVector<int>{0x300, 0x301, 0x302, 0x303})) << "no subset: the whole group";
    EXPECT_EQ(defaultUnit, 0x300);
    EXPECT_FALSE(units.GetUnitChoices(QStringLiteral("fathoms"), QString(), codes, defaultUnit));

    int usDefault = -1;
    // Unlike GetUnitChoices, this call does not follow the manager's language: the "enu" subset
    // would give 0x301, but 0x302 is expected.
    ASSERT_TRUE(units.GetDefaultUnitTypes(7, 1, defaultUnit, usDefault));
    EXPECT_EQ(defaultUnit, 0x302) << "the subset for every language";
    EXPECT_EQ(usDefault, 0x302) << "the usc subset";
    // Measurement 2 names no UnitGroup, so both defaults come from the attributes of group 3.
    ASSERT_TRUE(units.GetDefaultUnitTypes(7, 2, defaultUnit, usDefault));
    EXPECT_EQ(defaultUnit, 0x300) << "the group's default";
    EXPECT_EQ(usDefault, 0x302) << "the group's US default";
    EXPECT_FALSE(units.GetDefaultUnitTypes(8, 1, defaultUnit, usDefault));

    QStringList tags;
    // Units of both "Speed" groups are joined in document order. The last code, 0x409, is unit 9
    // of group 4.
    ASSERT_TRUE(units.ListUnitsInGroup(QStringLiteral("Speed"), tags, codes));
    EXPECT_EQ(tags, (QStringList{"mps", "kmh", "mph", "kn", "fps"})) << "every group with the tag";
    EXPECT_EQ(codes, (QVector<int>{0x300, 0x301, 0x302, 0x303, 0x409}));
    EXPECT_FALSE(units.ListUnitsInGroup(QStringLiteral("Mass"), tags, codes));
    EXPECT_TRUE(tags.isEmpty());
}

TEST(DatasheetUnits, ConversionsStayInsideAGroupAndNeedScales)
{
    DatasheetTestSet set;
    set.Load(QString::fromLatin1(kUnitsSet));
    const DatasheetUnits units(set.Manager());
    // From mps to kmh the factor is 3.6 / 1. The unit with Scale 0 is refused even as the target,
    // and a shared tag does not help 0x409, which lies in another group. The scale of a failing
    // row is not compared.
    const struct
    {
        int from, to;
        bool converts;
        double scale;
    } cases[] = {
        {0x300, 0x301, true, 3.6}, {0x301, 0x300, true, 1 / 3.6}, {0x302, 0x302, true, 1.0},
        {0x300, 0x303, false, 0},  {0x300, 0x409, false, 0},
    };
    for (const auto& c : cases) {
        double scale = -1, offset = -1;
        EXPECT_EQ(units.GetUnitConversion(c.from, c.to, scale, offset), c.converts) << c.from << " " << c.to;
        if (c.converts) {
            EXPECT_DOUBLE_EQ(scale, c.scale) << c.from << " " << c.to;
            // No unit in the set has an Offset, so a missing one must count as 0.
            EXPECT_DOUBLE_EQ(offset, 0.0);
        }
    }
}
