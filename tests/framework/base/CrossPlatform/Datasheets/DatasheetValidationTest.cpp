// The authors' tools over a small datasheet set whose every line is worked
// out by hand: the validation's findings in their sections and order, the
// two dumps, and the channel slot counts.
#include "DatasheetTestSet.h"
#include "support/MessageCapture.h"

namespace {

// Measurement 0 is internal and none of its tags turn up in the findings; measurement 3 is
// internal too, but being a constant it is checked. Values alternates names and numbers, so
// "a:0:b:1" uses the strings a and b, and "c::d" uses c and d with an empty number between them.
const QString kValidationSet = QStringLiteral(R"(<Datasheets>
  <Sensors>
    <Sensor ID="10" Tag="Probe" ListNameTag="ProbeList" Model="P1">
      <Measurement ID="0" NameTag="Raw" Internal="1" UnitType="ghost"/>
      <Measurement ID="1" NameTag="Pos" ShortNameTag="PosShort" SymbolTag="x" UnitType="m" MeasType="Position"/>
      <Measurement ID="2" NameTag="Pos" UnitType="m" MeasType="Position" InternalUnit="1"/>
      <Measurement ID="3" NameTag="Speed" Internal="1" Type="Constant" UnitType="furlong" MeasType="Speed" Values="a:0:b:1"/>
      <Measurement ID="4" Values="c::d"/>
    </Sensor>
    <Sensor ID="11" Model="Q">
      <Measurement ID="1" NameTag="Pos" UnitType="m" MeasType="Position" Values="e:0:f"/>
    </Sensor>
    <Sensor ID="12" Tag="Ghost" ListNameTag="ProbeList">
      <Measurement ID="5" UnitType="m" MeasType="Position"/>
    </Sensor>
  </Sensors>
  <Units>
    <UnitGroup ID="1" Tag="Length" Default="m">
      <Unit ID="0" Tag="m"/>
      <Unit ID="1" Tag="cm"/>
      <Group Tag="Metric" Units="m,cm" Default="cm"/>
      <Group Tag="US" Locale="enu" Units="m,,ghostunit"/>
    </UnitGroup>
    <UnitGroup ID="2" Tag="Empty"/>
    <UnitGroup ID="3" Tag="Other"><Unit ID="0" Tag="metre"/></UnitGroup>
  </Units>
  <GenericMeasurements>
    <Measurement ID="1" Tag="Position" UnitGroup="Length"/>
    <Measurement ID="2" Tag="Unused" UnitGroup="Length"/>
    <Measurement ID="3" Tag="Blank" UnitGroup="Empty"/>
    <Measurement ID="4" Tag="" UnitGroup="Empty"/>
  </GenericMeasurements>
  <Interfaces>
    <Interface ID="3"/>
    <Interface ID="4"><Channel ID="1"/><Channel ID="2"/></Interface>
    <Interface ID="9"><Channel ID="1"/></Interface>
  </Interfaces>
  <InterfaceGroups><Group ID="1" InterfaceIDs="3-6"/></InterfaceGroups>
</Datasheets>)");

// Each section holds one entry that nothing in the set uses: Spare, Stale, Unused, Old and y. The
// units metre and m share the localized string "m" on purpose, which the unit group dump reports
// as a conflict.
const QByteArray kValidationStrings = "[SensorStrings]\nProbe=Probe\nProbeList=Probes\nSpare=Spare\n"
                                      "[MeasurementStrings]\nPos=Position\nPosShort=Pos\nSpeed=Speed\n"
                                      "Stale=Stale\na=A\nb=B\n"
                                      "[UnitStrings]\nm=m\ncm=cm\nmetre=m\nOld=old\n"
                                      "[GenericMeasurementStrings]\nPosition=Position\nUnused=Unused\n"
                                      "[SymbolStrings]\nx=x\ny=y\n";

// Builds a heading exactly as the tool logs it, with 15 stars before the title. The count after it
// is 60 for the sections and 64 for the opening line.
QString Banner(const char* title, int stars = 60)
{
    return QString(15, '*') + ' ' + QString::fromLatin1(title) + ' ' + QString(stars, '*');
}

class DatasheetValidationTest : public ::testing::Test
{
protected:
    // Three is the number of Sensor elements; a set that fails to parse stops the test here.
    void SetUp() override { ASSERT_EQ(m_set.Load(kValidationSet, kValidationStrings), 3); }

    // Runs one tool through a member pointer and returns the lines logged meanwhile. The capture
    // must be created before the call. EXPECT is needed because the fatal ASSERT macros work only
    // in functions returning void. The tools return true even when they report findings.
    QStringList Run(bool (DatasheetManager::*operation)())
    {
        MessageCapture capture;
        EXPECT_TRUE((m_set.Manager().*operation)());
        return capture.GetLines();
    }

    DatasheetTestSet m_set;
};

TEST_F(DatasheetValidationTest, FindingsComeInTheirSectionsSortedAndOnce)
{
    // Each tag appears once per section however often it is used. A line with only blanks stands
    // for an empty tag: sensor 11 has no Tag, and measurement 4 has no UnitType. The unused
    // generic definitions keep document order, so Unused precedes Blank, and the definition with
    // the empty tag is not listed.
    const QStringList expected = {
        Banner("Validating Datasheets", 64),
        "Testing Sensor 'Probe'(10)...",
        "**** No units found for measurement Probe(10):(4)",
        "**** No name found for measurement Probe(10):(4)",
        "**** No measurement type found for measurement Probe(10):(4)",
        "Testing Sensor ''(11)...",
        "Testing Sensor '?Ghost%1?'(12)...",
        "**** No string found for sensor name tag 'Ghost'",
        "**** No name found for measurement ?Ghost%1?(12):(5)",
        Banner("All Sensor name tags without string table entries"),
        "   ",
        "   Ghost",
        Banner("All Measurement name tags without string table entries"),
        "   c",
        "   d",
        "   e",
        "   f",
        Banner("All Unit tags without string table entries"),
        "   furlong",
        Banner("All Generic name tags without string table entries"),
        "   Speed",
        Banner("All Symbol tags without string table entries"),
        Banner("All Unused Generic definition entries"),
        "   Unused",
        "   Blank",
        Banner("All Generic name tags without definition entries"),
        "   Speed",
        Banner("All unit tags without definition entries"),
        "   ",
        "   furlong",
        Banner("Check for unused sensor name strings in the translation table"),
        "   Spare",
        Banner("Check for unused measurement name strings in the translation table"),
        "   Stale",
        Banner("Check for unused generic name strings in the translation table"),
        "   Unused",
        Banner("Check for unused unit name strings in the translation table"),
        "   Old",
        Banner("Check for unused symbol name strings in the translation table"),
        "   y",
    };
    // Joined into one string, so that a missing or extra line shows up as a text difference and
    // the order is compared as well.
    EXPECT_EQ(Run(&DatasheetManager::ValidateDatasheet).join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(DatasheetValidationTest, MeasurementDumpHasOneRowPerNewNameTag)
{
    // Measurement 2 repeats "Pos" within sensor 10 and gets no row, while sensor 11 gets its own
    // "Pos" row. Internal measurement 0 is left out, but the constant 3 stays. Measurement 4 has a
    // row without a name tag; sensor 12, whose only measurement has none either, has no row. Tags
    // without a string appear as "?furlong?".
    const QStringList expected = {
        "\tModel\tSensor ID\tMeas ID\tSensor Name\tMeas Name Tag\tMeas Name\tShort Tag\tShort Name\tUnit Tag"
        "\tUnit Name\tSymbol Tag\tSymbol Name\tGeneric Tag\tGeneric Name",
        "",
        "\tP1\t10\t1\tProbe\tPos\tPosition\tPosShort\tPos\tm\tm\tx\tx\tPosition\tPosition",
        "\tP1\t10\t3\tProbe\tSpeed\tSpeed\t\t\tfurlong\t?furlong?\t\t\tSpeed\t?Speed?",
        "\tP1\t10\t4\tProbe\t\t\t\t\t\t\t\t\t\t",
        "\tQ\t11\t1\t\tPos\tPosition\t\t\tm\tm\t\t\tPosition\tPosition",
    };
    EXPECT_EQ(Run(&DatasheetManager::DumpMeasurementInfo).join('\n').toStdString(),
              expected.join('\n').toStdString());
}

TEST_F(DatasheetValidationTest, UnitGroupDumpMarksDefaultsAndNamesSharedUnitNames)
{
    // Units and measurements are shown by their localized names, so metre prints as "m". In the US
    // subset, "m,,ghostunit" keeps its empty middle entry, and since the subset has no Default,
    // the star lands there. Each subset ends in "; ", the last one included. The conflict line is
    // expected twice.
    const QStringList expected = {
        "\tUnitGroup\tUnitGroup ID\tUnits (*=Default)\tGeneric Measurements (*=Default)\tGroups (*=Group Default)",
        "",
        "\tLength\t1\tm*,cm\tPosition*,Unused\tMetric:m,cm*; US(enu):m,*,?ghostunit?; ",
        "\tEmpty\t2\t\t?Blank?,*\t",
        "\tOther\t3\tm\t\t",
        "Conflict: Localized string m maps to unit tags Other:metre & Length:m",
        "Conflict: Localized string m maps to unit tags Other:metre & Length:m",
    };
    EXPECT_EQ(Run(&DatasheetManager::DumpUnitGroupInfo).join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(DatasheetValidationTest, ChannelSlotsOfGroupOneInterfaces)
{
    // A count needs both an Interface element and membership in group 1, whose range "3-6" covers
    // 3 to 6. Interface 3 has slots although it describes no channel; 5 and 9 each meet just one
    // condition and give 0, as does 1024, which meets neither.
    DatasheetManager& manager = m_set.Manager();
    EXPECT_EQ(manager.GetInterfaceChannelSlotCount(3), 3);
    EXPECT_EQ(manager.GetInterfaceChannelSlotCount(4), 11);
    EXPECT_EQ(manager.GetInterfaceChannelSlotCount(5), 0) << "in the group, but not described";
    EXPECT_EQ(manager.GetInterfaceChannelSlotCount(9), 0) << "described, but not in the group";
    EXPECT_EQ(manager.GetInterfaceChannelSlotCount(1024), 0);
}

TEST(DatasheetValidationWithoutSet, EachToolSaysSoAndFails)
{
    for (auto operation : {&DatasheetManager::ValidateDatasheet, &DatasheetManager::DumpMeasurementInfo,
                           &DatasheetManager::DumpUnitGroupInfo}) {
        // Nothing is loaded into the new set, so its folder is empty. Each tool gets its own set
        // and capture, which keeps the messages apart.
        DatasheetTestSet set;
        MessageCapture capture;
        EXPECT_FALSE((set.Manager().*operation)());
        // Exactly one line is expected, so a tool must give up before it logs any heading.
        EXPECT_EQ(capture.GetLines(), QStringList({"Failed to load datasheet"}));
    }
}

} // namespace
