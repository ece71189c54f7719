#include "Datasheets/DatasheetManager.h"
#include "Foundation/ZApplicationPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString FixturesDir()
{
    return QStringLiteral(KINETRA_FIXTURES_DIR);
}

class DatasheetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.SetDatasheetFolder(FixturesDir());
        ASSERT_EQ(3, m_manager.SummarizeSensors());
    }
    DatasheetManager m_manager;
};

TEST_F(DatasheetManagerTest, SummaryKeepsSensorsWithIdsAndFindsTheFirstOfAnId)
{
    const SensorSummaryEntry* motion = m_manager.FindSensorEntry(1001);
    ASSERT_NE(nullptr, motion);
    EXPECT_EQ(QStringLiteral("MotionSensor"), motion->tag);
    EXPECT_EQ(1 * 65536 + 10, motion->version);
    EXPECT_EQ(2, motion->numInputs);
    EXPECT_EQ(7, m_manager.GetSensorIconID(1001));
    EXPECT_EQ(7, m_manager.GetSensorAltIconID(1001));
    EXPECT_EQ(QStringLiteral("motion.sds"), motion->fileName);

    const SensorSummaryEntry* thermometer = m_manager.FindSensorEntry(2002);
    ASSERT_NE(nullptr, thermometer);
    EXPECT_EQ(12 * 65536 + 3, thermometer->version);
    EXPECT_EQ(1, thermometer->numInputs);

    EXPECT_EQ(nullptr, m_manager.FindSensorEntry(0));
    EXPECT_EQ(0, m_manager.GetSensorIconID(4242));
}

TEST_F(DatasheetManagerTest, DatasheetElementIsAHandleIntoTheDocument)
{
    QDomElement sheet;
    ASSERT_TRUE(m_manager.GetSensorDatasheet(1001, sheet));
    sheet.setAttribute(QStringLiteral("Edited"), QStringLiteral("yes"));
    QDomElement again;
    ASSERT_TRUE(m_manager.GetSensorDatasheet(1001, again));
    EXPECT_EQ(QStringLiteral("yes"), again.attribute(QStringLiteral("Edited")));

    QDomDocument other;
    QDomElement untouched = other.createElement(QStringLiteral("X"));
    EXPECT_FALSE(m_manager.GetSensorDatasheet(31337, untouched));
    EXPECT_EQ(QStringLiteral("X"), untouched.tagName());
}

TEST_F(DatasheetManagerTest, SensorGroupsAreRangesAndMalformedGroupsAnswerFalse)
{
    struct Case
    {
        int sensor;
        int group;
        bool expected;
    } cases[] = {
        {1000, 3, true}, {1005, 3, true},  {1006, 3, false}, {999, 3, false}, {2000, 3, true},
        {3000, 3, true}, {1002, 4, false}, {1, 5, false},    {12, 6, false},  {1001, 99, false},
    };
    for (const Case& c : cases) {
        // Twice: the second answer comes from the cached ranges.
        EXPECT_EQ(c.expected, m_manager.IsSensorInGroup(c.sensor, c.group)) << c.sensor << " in " << c.group;
        EXPECT_EQ(c.expected, m_manager.IsSensorInGroup(c.sensor, c.group)) << c.sensor << " in " << c.group;
    }
}

TEST_F(DatasheetManagerTest, DefaultUnitTypesFollowSubsetsThenGroupDefaults)
{
    struct Case
    {
        const char* name;
        int sensor;
        int measurement;
        bool found;
        int defaultUnit;
        int usDefaultUnit;
    } cases[] = {
        {"subset default and usc subset", 1001, 1, true, 0x502, 0x504},
        {"group defaults", 1001, 2, true, 0x100, 0x101},
        {"usc subset naming no unit", 1001, 3, false, 0x1400, -7},
        {"group defaults for a unit without scale", 1001, 4, true, 0x501, 0x503},
        {"unknown sensor", 4242, 1, false, -7, -7},
        {"unknown measurement", 1001, 9, false, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int defaultUnit = -7;
        int usDefaultUnit = -7;
        EXPECT_EQ(c.found,
                  m_manager.GetDefaultUnitTypes(c.sensor, c.measurement, defaultUnit, usDefaultUnit));
        EXPECT_EQ(c.defaultUnit, defaultUnit);
        EXPECT_EQ(c.usDefaultUnit, usDefaultUnit);
    }
}

TEST(DatasheetManagerLoading, MissingIndexGivesNothingAndALaterCallLoadsIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DatasheetManager manager;
    manager.SetDatasheetFolder(folder.path());
    EXPECT_EQ(0, manager.SummarizeSensors());
    EXPECT_TRUE(manager.GetDocument().documentElement().isNull());
    EXPECT_FALSE(manager.IsSensorInGroup(1000, 3));
    int a = -7, b = -7;
    EXPECT_FALSE(manager.GetDefaultUnitTypes(1001, 1, a, b));

    ASSERT_TRUE(QFile::copy(FixturesDir() + QStringLiteral("/datasheets.xml"),
                            folder.path() + QStringLiteral("/datasheets.xml")));
    EXPECT_EQ(3, manager.SummarizeSensors());
    EXPECT_TRUE(manager.IsSensorInGroup(1000, 3));
}

TEST(DatasheetManagerLoading, WithoutAFolderReadsTheSensorsFolderOfTheCommonResources)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    const QString index = FixturesDir() + QStringLiteral("/datasheets.xml");
    // A stray index in the working folder must never be read.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QFile::copy(index, resources.filePath(QStringLiteral("datasheets.xml"))));
    ASSERT_TRUE(QDir::setCurrent(resources.path()));
    const QString previousResources = GetCommonResourcePath();
    SetCommonResourcePath(QString());
    DatasheetManager nowhere;
    EXPECT_EQ(0, nowhere.SummarizeSensors());

    ASSERT_TRUE(QDir(resources.path()).mkdir(QStringLiteral("Sensors")));
    ASSERT_TRUE(QFile::copy(index, resources.filePath(QStringLiteral("Sensors/datasheets.xml"))));
    SetCommonResourcePath(resources.path());
    DatasheetManager manager;
    EXPECT_EQ(3, manager.SummarizeSensors());
    EXPECT_EQ(QDir(resources.path()).filePath(QStringLiteral("Sensors")), manager.GetDatasheetFolder());

    SetCommonResourcePath(previousResources);
    QDir::setCurrent(previous);
}

TEST(DatasheetManagerLoading, MalformedIndexLoadsNoSensors)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.path() + QStringLiteral("/datasheets.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Datasheets><Sensors><Sensor ID=\"5\"");
    file.close();
    DatasheetManager manager;
    manager.SetDatasheetFolder(folder.path());
    EXPECT_EQ(0, manager.SummarizeSensors());
    EXPECT_EQ(nullptr, manager.FindSensorEntry(5));
}

} // namespace
