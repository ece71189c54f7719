/*
 * Drives a datasheet manager over small index files and checks how it loads them, builds its
 * sensor table, answers group questions and orders sensor lists. Most tests own a DatasheetTestSet
 * with a folder, string tables and keyboard of its own; the set must be loaded before the manager
 * is asked. Expected log lines are read from a MessageCapture, which has to exist before the call
 * that logs. The last test uses the process-wide manager and checks that nothing of one set
 * survives into the next.
 */
#include "DatasheetTestSet.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/MessageCapture.h"

#include <QTextCodec>
#include <algorithm>

namespace {

// The fixture set holds four sensors with an id: 1001 (twice), 2002 and 3003.
constexpr int kFixtureSensors = 4;

// Compares whole lines. Tests that know only part of a message join the lines and search the text
// instead.
bool Logged(const MessageCapture& capture, const QString& line)
{
    return capture.GetLines().contains(line);
}

int CountLogged(const MessageCapture& capture, const QString& line)
{
    return int(capture.GetLines().count(line));
}

// Keeps order and duplicates, so a test can compare the exact sequence of a list.
QVector<int> Ids(const QVector<DatasheetManager::SensorListItem>& items)
{
    QVector<int> ids;
    for (const auto& item : items)
        ids.append(item.second);
    return ids;
}

// ---------------------------------------------------------------------------
// Loading

TEST(DatasheetManagerLoading, MissingIndexIsLoggedAndEveryCallTriesAgainUntilItLoads)
{
    // The folder exists but holds no index until LoadFixtures is called further down.
    DatasheetTestSet set;
    DatasheetManager& manager = set.Manager();
    {
        MessageCapture capture;
        EXPECT_EQ(0, manager.SummarizeSensors());
        EXPECT_TRUE(
            Logged(capture, QStringLiteral("mDatasheetPath = ") + set.GetFolder() + QLatin1Char('/')));
        EXPECT_TRUE(Logged(capture, QStringLiteral("datasheets.xml file not found")));
        QDomElement sheet;
        EXPECT_FALSE(manager.GetSensorDatasheet(1001, sheet));
        // The failed load leaves no groups either, so the question is answered with false and
        // logged as an unknown group.
        EXPECT_FALSE(manager.IsSensorInGroup(1000, 3));
        EXPECT_TRUE(Logged(capture, QStringLiteral("Could not find sensor Group ID 3")));
    }

    EXPECT_EQ(kFixtureSensors, set.LoadFixtures());
    EXPECT_EQ(set.GetFolder() + QLatin1Char('/'), manager.GetDatasheetFolder());
    EXPECT_TRUE(manager.IsSensorInGroup(1000, 3));

    // Loaded once: a later call rebuilds the table from memory.
    ASSERT_TRUE(QFile::remove(QDir(set.GetFolder()).filePath(QStringLiteral("datasheets.xml"))));
    MessageCapture capture;
    EXPECT_EQ(kFixtureSensors, manager.SummarizeSensors());
    // The path line is logged when a load is tried, as the first block shows. Its absence, with
    // the file removed, shows that the count came from memory.
    EXPECT_FALSE(capture.GetLines().join(QLatin1Char('\n')).contains(QStringLiteral("mDatasheetPath")));
}

TEST(DatasheetManagerLoading, WithoutAFolderReadsTheSensorsFolderOfTheCommonResourcesNeverTheWorkingFolder)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    const QString index = DatasheetTestSet::Fixtures() + QStringLiteral("/datasheets.xml");
    const QString previousFolder = QDir::currentPath();
    const QString previousResources = GetCommonResourcePath();
    ASSERT_TRUE(QFile::copy(index, resources.filePath(QStringLiteral("datasheets.xml"))));
    ASSERT_TRUE(QDir::setCurrent(resources.path()));
    // With an empty resource path, a folder name put together from it would be relative and could
    // reach the index just copied into the working folder. The manager must report the file as
    // missing instead.
    SetCommonResourcePath(QString());
    {
        DatasheetManager nowhere;
        MessageCapture capture;
        EXPECT_EQ(0, nowhere.SummarizeSensors());
        EXPECT_TRUE(Logged(capture, QStringLiteral("datasheets.xml file not found")));
    }

    // Names written with another case are found as well.
    ASSERT_TRUE(QDir(resources.path()).mkdir(QStringLiteral("sensors")));
    // Both folder and file differ in case from the usual names, which matters on file systems that
    // tell case apart. The folder is later reported as it is written here.
    ASSERT_TRUE(QFile::copy(index, resources.filePath(QStringLiteral("sensors/DataSheets.XML"))));
    SetCommonResourcePath(resources.path());
    DatasheetManager manager;
    EXPECT_EQ(kFixtureSensors, manager.SummarizeSensors());
    EXPECT_EQ(resources.path() + QStringLiteral("/sensors/"), manager.GetDatasheetFolder());

    SetCommonResourcePath(previousResources);
    // The working folder is shared by the whole process and still points into the temporary
    // folder, which is removed when this test ends.
    QDir::setCurrent(previousFolder);
}

TEST(DatasheetManagerLoading, MalformedIndexKeepsWhatWasReadBeforeTheFault)
{
    DatasheetTestSet set;
    MessageCapture capture;
    // Sensor 5 is complete, while the text breaks off inside the element of sensor 6. One sensor
    // is therefore counted, and the fault is logged rather than discarding the set.
    EXPECT_EQ(1,
              set.Load(QStringLiteral("<Datasheets><Sensors><Sensor ID=\"5\" Tag=\"A\"/><Sensor ID=\"6\"")));
    EXPECT_NE(nullptr, set.Manager().FindSensorEntry(5));
    EXPECT_EQ(nullptr, set.Manager().FindSensorEntry(6));
    EXPECT_TRUE(capture.GetLines()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("datasheets.xml could not be read")));
    // With a root element it is loaded: the file is not read again.
    EXPECT_EQ(1, set.Load(QStringLiteral(
                     "<D><Sensors><Sensor ID='5' Tag='A'/><Sensor ID='6' Tag='B'/></Sensors></D>")));
}

TEST(DatasheetManagerLoading, IndexWithoutARootElementIsReadAgainOnTheNextCall)
{
    DatasheetTestSet set;
    // Without a root element nothing counts as loaded, unlike the broken index above. The second
    // Load is therefore read and gives both sensors.
    EXPECT_EQ(0, set.Load(QStringLiteral("no XML at all")));
    EXPECT_TRUE(set.Manager().GetDocument().documentElement().isNull());
    EXPECT_EQ(2, set.Load(QStringLiteral(
                     "<D><Sensors><Sensor ID='5' Tag='A'/><Sensor ID='6' Tag='B'/></Sensors></D>")));
}

TEST(DatasheetManagerLoading, IndexesInUtf16AndUtf32WithAByteOrderMarkLoad)
{
    const char* const encodings[] = {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
    for (const char* encoding : encodings) {
        SCOPED_TRACE(encoding);
        // Only the first six characters of the encoding are declared, so "UTF-16LE" becomes
        // "UTF-16". The declaration leaves the byte order open, and the mark at the start of the
        // bytes has to settle it.
        const QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>"
                           "<Datasheets><Sensors><Sensor ID=\"21130\" Tag=\"Bewegung\u00e4\"/>"
                           "</Sensors></Datasheets>")
                .arg(QString::fromLatin1(encoding).left(6));
        QTextCodec* codec = QTextCodec::codecForName(encoding);
        ASSERT_NE(nullptr, codec);
        QTextEncoder* encoder = codec->makeEncoder(QTextCodec::DefaultConversion);
        const QByteArray bytes = encoder->fromUnicode(QChar(0xFEFF) + xml);
        delete encoder;
        DatasheetTestSet set;
        set.WriteFile(QStringLiteral("datasheets.xml"), bytes);
        EXPECT_EQ(1, set.Manager().SummarizeSensors());
        // The tag has no entry in the string tables, so the name is the marked tag itself. Its
        // non-ASCII letter comes out right only if the bytes were decoded correctly.
        EXPECT_EQ(QStringLiteral("?Bewegung\u00e4%1?"), set.Manager().FindSensorEntry(21130)->name);
    }
}

TEST(DatasheetManagerLoading, AnIndexTooLargeForADatasheetSetIsNotParsed)
{
    DatasheetTestSet set;
    QFile file(QDir(set.GetFolder()).filePath(QStringLiteral("datasheets.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sparse: nothing of it is written to the disk.
    ASSERT_TRUE(file.resize(qint64(256) * 1024 * 1024 + 1));
    // Closed before the manager looks at it; the size is one byte above 256 MiB.
    file.close();
    MessageCapture capture;
    EXPECT_EQ(0, set.Manager().SummarizeSensors());
    EXPECT_TRUE(
        capture.GetLines().join(QLatin1Char('\n')).contains(QStringLiteral("datasheets.xml is too large")));
    EXPECT_TRUE(set.Manager().GetDocument().documentElement().isNull());
}

// ---------------------------------------------------------------------------
// The summary table

TEST(DatasheetManagerSummary, VersionsPackMajorAndMinorFromTheFirstFourCharacters)
{
    const struct
    {
        const char* text;
        // Major number in the upper 16 bits, minor in the lower. "1.10" gives 1 and 10, hence
        // 0x1000A. "1.23456" is cut to "1.23", and 23 is 0x17. "v2.x5" is cut to "v2.x": the
        // leading letter is passed over and the minor part, having no digits, counts as 0.
        int packed;
    } cases[] = {
        {"1.10", 0x1000A},  {"1.2.3", 0x10002}, {"12.3", 0xC0003},    {"", 0},
        {"v2.x5", 0x20000}, {"3", 0x30000},     {"1.23456", 0x10017},
    };
    QString xml = QStringLiteral("<D><Sensors>");
    // Ids start at 1 because no sensor can be found under id 0.
    for (int i = 0; i < int(std::size(cases)); ++i)
        xml += QStringLiteral("<Sensor ID=\"%1\" Tag=\"T\" Version=\"%2\"/>")
                   .arg(i + 1)
                   .arg(QLatin1String(cases[i].text));
    xml += QStringLiteral("</Sensors></D>");
    DatasheetTestSet set;
    ASSERT_EQ(int(std::size(cases)), set.Load(xml));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(cases[i].packed, set.Manager().FindSensorEntry(i + 1)->version) << cases[i].text;
}

TEST(DatasheetManagerSummary, KeepsSensorsWithAnIdAndFindsTheFirstOfAnId)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    DatasheetManager& manager = set.Manager();

    // The id 1001 occurs twice in the table; the lookup returns the first entry, while the sensor
    // count includes both.
    const SensorSummaryEntry* motion = manager.FindSensorEntry(1001);
    ASSERT_NE(nullptr, motion);
    EXPECT_EQ(QStringLiteral("Motion Sensor"), motion->name);
    EXPECT_EQ(QStringLiteral("Motion (list)"), motion->listName);
    EXPECT_EQ(2, motion->numInputs);
    EXPECT_EQ(QStringLiteral("motion.sds"), motion->fileName);
    EXPECT_EQ(12, manager.GetSensorIconID(1001));
    EXPECT_EQ(12, manager.GetSensorAltIconID(1001));

    const SensorSummaryEntry* thermometer = manager.FindSensorEntry(2002);
    ASSERT_NE(nullptr, thermometer);
    EXPECT_EQ(1, thermometer->numInputs);
    EXPECT_EQ(QStringLiteral("Thermometer"), thermometer->listName);
    EXPECT_EQ(0, manager.GetSensorIconID(2002));

    // Without "Tag" the sensor stays, named by the marked lookup of an empty tag.
    const SensorSummaryEntry* untagged = manager.FindSensorEntry(3003);
    ASSERT_NE(nullptr, untagged);
    EXPECT_EQ(QStringLiteral("?%1?"), untagged->name);

    EXPECT_EQ(nullptr, manager.FindSensorEntry(0));
    // An unknown sensor gives icon 0, just as the known sensor 2002 does, so 0 does not tell
    // whether the sensor exists.
    EXPECT_EQ(0, manager.GetSensorIconID(4242));
    EXPECT_EQ(0, manager.GetSensorAltIconID(4242));
}

TEST(DatasheetManagerSummary, DatasheetElementIsAHandleIntoTheDocument)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    QDomElement sheet;
    ASSERT_TRUE(set.Manager().GetSensorDatasheet(1001, sheet));
    // The element shares its node with the manager's document, so an attribute set here shows up
    // in the next lookup. Callers that edit a sheet edit it for everyone.
    sheet.setAttribute(QStringLiteral("Edited"), QStringLiteral("yes"));
    QDomElement again;
    ASSERT_TRUE(set.Manager().GetSensorDatasheet(1001, again));
    EXPECT_EQ(QStringLiteral("yes"), again.attribute(QStringLiteral("Edited")));

    QDomDocument other;
    QDomElement untouched = other.createElement(QStringLiteral("X"));
    // A failed lookup leaves the caller's element as it was and does not null it.
    EXPECT_FALSE(set.Manager().GetSensorDatasheet(31337, untouched));
    EXPECT_EQ(QStringLiteral("X"), untouched.tagName());
}

TEST(DatasheetManagerSummary, NamesFollowTheStringTablesOfTheLastSummary)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    set.Resources().SetLanguageAbbreviation(QStringLiteral("dex"));
    set.Resources().Reload();
    // Names are stored in the table when it is built. Reloading the string tables is therefore
    // followed by a new summary, and the entries are looked up again afterwards.
    set.Manager().SummarizeSensors();
    EXPECT_EQ(QStringLiteral("Bewegungssensor"), set.Manager().FindSensorEntry(1001)->name);
    // The German table lacks the list name: the English one stands in.
    EXPECT_EQ(QStringLiteral("Motion (list)"), set.Manager().FindSensorEntry(1001)->listName);
}

// ---------------------------------------------------------------------------
// Numbered groups

TEST(DatasheetManagerGroups, SensorGroupsAreListsOfIdsAndRanges)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    // Both ends of a range belong to it: 1000 and 1005 are in group 3, 999 and 1006 are not.
    // Groups 4, 5, 6 and 99 are broken, empty or missing and answer false for any sensor asked
    // here.
    const struct
    {
        int sensor;
        int group;
        bool expected;
    } cases[] = {
        {1000, 3, true}, {1005, 3, true}, {1006, 3, false},  {999, 3, false},
        {2000, 3, true}, {3000, 3, true}, {3001, 3, false},  {1002, 4, false},
        {1, 5, false},   {12, 6, false},  {1001, 99, false},
    };
    for (const auto& c : cases) {
        // Twice: the second answer comes from the cached ranges.
        EXPECT_EQ(c.expected, set.Manager().IsSensorInGroup(c.sensor, c.group))
            << c.sensor << " in " << c.group;
        EXPECT_EQ(c.expected, set.Manager().IsSensorInGroup(c.sensor, c.group))
            << c.sensor << " in " << c.group;
    }
    // A null entry, as a failed FindSensorEntry returns it, is a valid question with the answer
    // false.
    EXPECT_FALSE(set.Manager().IsSensorEntryInGroup(nullptr, 3));
    EXPECT_TRUE(set.Manager().IsSensorEntryInGroup(set.Manager().FindSensorEntry(2002), 21));
}

TEST(DatasheetManagerGroups, BrokenGroupsAreLoggedOnEveryQuestion)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    const struct
    {
        int group;
        const char* line;
    } cases[] = {
        {4, "Sensor Group ID 4, item 0 format was invalid"},
        {5, "Sensor Group ID 5 was empty"},
        {6, "Sensor Group ID 6, item 0 number was invalid"},
        {99, "Could not find sensor Group ID 99"},
    };
    for (const auto& c : cases) {
        MessageCapture capture;
        EXPECT_FALSE(set.Manager().IsSensorInGroup(1002, c.group));
        EXPECT_FALSE(set.Manager().IsSensorInGroup(1002, c.group));
        // Two questions must give two lines: a faulty group is not silently remembered as empty
        // after the first one.
        EXPECT_EQ(2, CountLogged(capture, QString::fromLatin1(c.line))) << c.line;
    }
}

TEST(DatasheetManagerGroups, InterfaceGroupsAnswerSilently)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    MessageCapture capture;
    EXPECT_TRUE(set.Manager().IsInterfaceInGroup(4, 1));
    EXPECT_FALSE(set.Manager().IsInterfaceInGroup(7, 1));
    EXPECT_FALSE(set.Manager().IsInterfaceInGroup(4, 2));
    EXPECT_FALSE(set.Manager().IsInterfaceInGroup(4, 3));
    // Interface groups that give no match log nothing, in contrast to the sensor groups above.
    EXPECT_TRUE(capture.GetLines().isEmpty());
}

TEST(DatasheetManagerGroups, ShiftTurnsGroup8Into9AndIsReadOncePerListing)
{
    DatasheetTestSet set;
    ASSERT_EQ(kFixtureSensors, set.LoadFixtures());
    DatasheetManager& manager = set.Manager();
    EXPECT_FALSE(manager.IsSensorInGroup(2002, 8));
    set.Keyboard().SetShiftDown(true);
    EXPECT_TRUE(manager.IsSensorInGroup(2002, 8));
    // Only group 8 consults the keyboard.
    const int asked = set.Keyboard().GetQuestionCount();
    EXPECT_FALSE(manager.IsSensorInGroup(2002, 3));
    EXPECT_EQ(asked, set.Keyboard().GetQuestionCount());

    QVector<DatasheetManager::SensorListItem> listed;
    manager.ListSensors(8, listed);
    // One question serves the whole listing, however many sensors are tested, so all of them are
    // judged by the same state of the key.
    EXPECT_EQ(asked + 1, set.Keyboard().GetQuestionCount());
    EXPECT_TRUE(Ids(listed).contains(2002));

    set.Keyboard().SetShiftDown(false);
    EXPECT_FALSE(manager.IsSensorInGroup(2002, 8));
    // ListSensors appends, so the earlier result has to be removed first.
    listed.clear();
    manager.ListSensors(8, listed);
    // With Shift released, group 8 applies again. The id appears twice because the table holds two
    // sensors 1001, and a listing does not merge them.
    EXPECT_EQ((QVector<int>{1001, 1001}), Ids(listed));
}

TEST(DatasheetManagerWithoutAKeyboard, ShiftReadsAsReleased)
{
    // The manager's own keyboard in a process without a window system.
    DatasheetManager manager;
    // No test set is used here, since it would bring its own keyboard; the fixture folder is read
    // directly.
    manager.SetDatasheetFolder(DatasheetTestSet::Fixtures());
    ASSERT_EQ(kFixtureSensors, manager.SummarizeSensors());
    EXPECT_FALSE(manager.IsSensorInGroup(2002, 8));
    EXPECT_TRUE(manager.IsSensorInGroup(1001, 8));
}

// ---------------------------------------------------------------------------
// Sensor lists and their orders

const char* const kListStrings =
    "[SensorStrings]\nA=Zulu\nB=Beta\nC=Alpha\nQ=?Alpha?\nE=Alpha\nF=Echo\nG=Golf\nH=Hotel\n";

TEST(DatasheetManagerLists, GeneralOrderPutsGroup16FirstThenFewerInputsThenNames)
{
    DatasheetTestSet set;
    ASSERT_EQ(5, set.Load(QStringLiteral("<D><Sensors>"
                                         "<Sensor ID='1' Tag='A' NumInputs='2'/>"
                                         "<Sensor ID='2' Tag='B'/>"
                                         "<Sensor ID='3' Tag='C' NumInputs='2'/>"
                                         "<Sensor ID='4' Tag='Q' NumInputs='1'/>"
                                         "<Sensor ID='5' Tag='E'/>"
                                         "</Sensors><SensorGroups>"
                                         "<Group ID='1' SensorIDs='1-5'/><Group ID='16' SensorIDs='1'/>"
                                         "</SensorGroups></D>"),
                          kListStrings));
    // The entry already present must survive at the front, as the listing only appends.
    QVector<DatasheetManager::SensorListItem> listed{{QStringLiteral("kept"), 99}};
    set.Manager().ListSensors(1, listed);
    // "?Alpha?" sorts as "Alpha?".
    EXPECT_EQ((QVector<int>{99, 1, 5, 4, 2, 3}), Ids(listed));
    EXPECT_EQ(QStringLiteral("Zulu"), listed[1].first);

    std::vector<SensorSummaryEntry> entries;
    // The collected entries follow the same order as the list; their first and last ids are enough
    // to show it.
    set.Manager().CollectSensorsInGroup(1, entries);
    ASSERT_EQ(5u, entries.size());
    EXPECT_EQ(1, entries.front().id);
    EXPECT_EQ(3, entries.back().id);
}

TEST(DatasheetManagerLists, Groups19And20HaveOrdersOfTheirOwn)
{
    DatasheetTestSet set;
    ASSERT_EQ(6, set.Load(QStringLiteral("<D><Sensors>"
                                         "<Sensor ID='23053' Tag='F'/><Sensor ID='42' Tag='G'/>"
                                         "<Sensor ID='23015' Tag='H'/><Sensor ID='23051' Tag='A'/>"
                                         "<Sensor ID='7' Tag='B'/><Sensor ID='8' Tag='C' NumInputs='3'/>"
                                         "</Sensors><SensorGroups>"
                                         "<Group ID='19' SensorIDs='23053,42,23015'/>"
                                         "<Group ID='20' SensorIDs='23051,7,8'/>"
                                         "<Group ID='16' SensorIDs='8'/>"
                                         "</SensorGroups></D>"),
                          kListStrings));
    QVector<DatasheetManager::SensorListItem> listed;
    set.Manager().ListSensors(19, listed);
    // Neither names nor ids explain this order: 23015 "Hotel" comes before 23053 "Echo", and 42
    // "Golf" is last. The first two are placed ahead by their ids.
    EXPECT_EQ((QVector<int>{23015, 23053, 42}), Ids(listed));
    listed.clear();
    set.Manager().ListSensors(20, listed);
    // Sensor 23051 goes first although it is called "Zulu" and is not in group 16. Sensor 8
    // follows ahead of 7 in spite of its three inputs.
    EXPECT_EQ((QVector<int>{23051, 8, 7}), Ids(listed));
}

TEST(DatasheetManagerLists, CompositeCandidatesOfProbePairs)
{
    // Group 16 lists only the id 0 here, so none of the three sensors is moved to the front by it.
    DatasheetTestSet set;
    ASSERT_EQ(3,
              set.Load(QStringLiteral("<D><Sensors><Sensor ID='500' Tag='B'/><Sensor ID='501' Tag='C'/>"
                                      "<Sensor ID='502' Tag='A'/></Sensors><SensorGroups>"
                                      "<Group ID='14' SensorIDs='500-501'/><Group ID='15' SensorIDs='502'/>"
                                      "<Group ID='16' SensorIDs='0'/></SensorGroups></D>"),
                       kListStrings));
    // What counts is how often each probe occurs. One 22128 with one 22133 gives 21018, two 22128
    // with one 22133 give 21019. A lone 22128 offers group 14 sorted by name, so 501 "Alpha"
    // precedes 500 "Beta"; two of them offer group 15. Any further probe leaves no candidate.
    const struct
    {
        QVector<int> probes;
        QVector<int> candidates;
    } cases[] = {
        {{22128, 22133}, {21018}},
        {{22133, 22128, 22128}, {21019}},
        {{22128, 22133, 7}, {}},
        {{22128, 22128, 22133, 7}, {}},
        {{22128}, {501, 500}},
        {{22128, 22128}, {502}},
        {{22128, 22128, 22128}, {}},
        {{22133}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // The -1 shows that candidates are appended. The call returns true even where it adds
        // none, so callers have to look at the list.
        QVector<int> candidates{-1};
        EXPECT_TRUE(set.Manager().ListCompositeSensorCandidates(c.probes, candidates));
        EXPECT_EQ(QVector<int>{-1} + c.candidates, candidates) << c.probes.size();
    }
}

// ---------------------------------------------------------------------------
// The process-wide manager between tests

TEST(DatasheetManagerProcessWide, ResetForgetsTheLoadedSetSoTheNextLoadReadsAnother)
{
    {
        ScopedDatasheetSet fixtures(DatasheetTestSet::Fixtures());
        EXPECT_EQ(kFixtureSensors, fixtures.GetSensorCount());
        EXPECT_TRUE(DatasheetManager::Instance()->IsSensorInGroup(2500, 21));
        EXPECT_EQ(QStringLiteral("Motion Sensor"), DatasheetManager::Instance()->FindSensorEntry(1001)->name);
    }
    // Asked after the scoped set has gone: the document, the sensor table and the unit tags must
    // all be empty again. The same pointer is used below once the other set is loaded.
    DatasheetManager* manager = DatasheetManager::Instance();
    EXPECT_TRUE(manager->GetDocument().documentElement().isNull());
    EXPECT_EQ(nullptr, manager->FindSensorEntry(1001));
    EXPECT_EQ(-1, manager->GetUnitTypeFromTag(QStringLiteral("m")));

    ScopedDatasheetSet other(QStringLiteral(KINETRA_FIXTURES_DIR "/DataStore/SensorGroup24"));
    EXPECT_GT(other.GetSensorCount(), 0);
    // The group ranges of the earlier set are gone too.
    EXPECT_FALSE(manager->IsSensorInGroup(2500, 21));
    EXPECT_TRUE(manager->IsSensorInGroup(2500, 24));
}

} // namespace
