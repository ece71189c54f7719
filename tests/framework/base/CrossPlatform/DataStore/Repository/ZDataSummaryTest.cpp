/*
 * Fills summary trees from a repository of fake sources and checks which nodes come out, in which
 * order and with which text. Each test describes the wanted nodes by kind number in a definition
 * tree, then lets FillDataSummary build the summary under a visibility filter, a generic type, a
 * unit and a list of excluded types, where -1 leaves type or unit open. Results are compared as
 * child texts, kinds or a dump of the whole tree. The fixture's four columns are present in every
 * fixture test, so they can turn up in expected lists beside the columns a test adds.
 */
#include "DataStore/Repository/ZDataSummary.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "RepositoryFixture.h"
#include "fakes/FakeZuzer.h"

namespace {

// Takes the direct children only, in tree order, so the comparisons check order as well as
// content.
QStringList ChildTexts(const ZDataSummary& node)
{
    QStringList texts;
    for (int i = 0; i < node.GetChildCount(); ++i)
        texts.append(node.ChildSummary(i)->Text());
    return texts;
}

} // namespace

TEST(DataSummaryDefinitionTest, OnlyChildKindsTwoToTwentyThreeAreAdded)
{
    ZDataSummaryDefinition root;
    EXPECT_EQ(root.GetKind(), 1);
    // These values lie just outside the accepted range of 2 to 23 on both sides; 2 and 23 below
    // are its ends. A refused kind gives null and leaves the child count alone, which is why the
    // count is 2 afterwards.
    for (int kind : {-1, 0, 1, 24})
        EXPECT_EQ(root.AddChild(kind), nullptr) << kind;
    ASSERT_NE(root.AddChild(2), nullptr);
    ASSERT_NE(root.AddChild(23), nullptr);
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.Child(1)->GetKind(), 23);
    // One past the last child and a negative index both give null, so callers may probe for a
    // child without checking the count first.
    EXPECT_EQ(root.Child(2), nullptr);
    EXPECT_EQ(root.Child(-1), nullptr);
    // A definition built directly with a kind out of range is still made, but its kind falls back
    // to 0.
    EXPECT_EQ(ZDataSummaryDefinition(40).GetKind(), 0);
    root.Clear();
    EXPECT_EQ(root.GetChildCount(), 0);

    ZDataSummary summary;
    ZDataSummary* column = summary.AddChild(11);
    ASSERT_NE(column, nullptr);
    // Summary nodes refuse kinds out of range too, and the refused call leaves the first child in
    // place at index 0.
    EXPECT_EQ(summary.AddChild(30), nullptr);
    EXPECT_EQ(summary.ChildSummary(0), column);
}

// A repository with a hardware manager and columns of several kinds.
class DataSummaryTest : public RepositoryTest
{
protected:
    // The order of the Add calls matters, as expected lists name the columns in the order they
    // were added. Position belongs to sensor 7 through the sensor's EUID; the other three have no
    // sensor and differ in visibility, type and unit.
    DataSummaryTest()
    {
        repository.SetHardwareManager(&hardware);
        motion = hardware.Connect(7, 0.1);
        position = Add(1000, QStringLiteral("Position"));
        position->m_sensorEuid = motion->GetEUID();
        position->m_genericType = 5;
        position->m_unit = 0x0101;
        hidden = Add(1001, QStringLiteral("Hidden"));
        hidden->m_visible = false;
        internal = Add(1001, QStringLiteral("Internal"));
        internal->m_internal = true;
        notes = Add(1001, QStringLiteral("Notes"));
        notes->m_genericType = 6;
        notes->m_unit = 0x0201;
    }

    // Asks for one group of kind 16 with its columns below it. A missing group and a group without
    // columns both come back as an empty list, so a caller can't tell them apart.
    QStringList RootColumns(int filter, int genericType = -1, int unit = -1, const QList<int>& excluded = {})
    {
        ZDataSummaryDefinition definition;
        definition.AddChild(16)->AddChild(11);
        ZDataSummary summary;
        repository.FillDataSummary(summary, definition, filter, 0, genericType, unit, excluded);
        return summary.GetChildCount() == 1 ? ChildTexts(*summary.ChildSummary(0)) : QStringList();
    }

    FakeZuzer hardware;
    FakeSensor* motion = nullptr;
    FakeDataSource* position = nullptr;
    FakeDataSource* hidden = nullptr;
    FakeDataSource* internal = nullptr;
    FakeDataSource* notes = nullptr;
};

TEST_F(DataSummaryTest, VisibilityFilterAdmitsTheRightSources)
{
    struct Case
    {
        int filter;
        QStringList expected;
    };
    // Filter 0 lists visible columns, 1 hidden ones, 2 both, and 3 adds the internal one. Position
    // is in no row, because a sensor's column doesn't show up in this group.
    const Case cases[] = {
        {0, {QStringLiteral("Notes")}},
        {1, {QStringLiteral("Hidden")}},
        {2, {QStringLiteral("Hidden"), QStringLiteral("Notes")}},
        {3, {QStringLiteral("Hidden"), QStringLiteral("Internal"), QStringLiteral("Notes")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootColumns(c.filter), c.expected) << c.filter;
}

TEST_F(DataSummaryTest, GenericTypeUnitAndExclusionsFilterColumns)
{
    // Hidden becomes visible and gets the type of Notes, so only the unit still tells the two
    // apart.
    hidden->m_visible = true;
    hidden->m_genericType = 6;
    hidden->m_unit = 0x0301;
    EXPECT_EQ(RootColumns(0, 6, -1), (QStringList{QStringLiteral("Hidden"), QStringLiteral("Notes")}));
    // The unit is matched by its high byte: 0x0205 admits Notes with 0x0201 although the low bytes
    // differ, and keeps out Hidden with 0x0301.
    EXPECT_EQ(RootColumns(0, 6, 0x0205), QStringList{QStringLiteral("Notes")});
    // Only Position was given type 5, and it is not listed in this group.
    EXPECT_EQ(RootColumns(0, 5, -1), QStringList());
    EXPECT_EQ(RootColumns(0, -1, 0x0999, {6}), QStringList());
}

TEST_F(DataSummaryTest, SensorsListTheirColumnsAndRunsButNeverTheUnlistedIds)
{
    // Sensor 221 and the idle sensor 8 must be missing from all the lists below, though both are
    // connected.
    hardware.Connect(221, 0.1);
    FakeSensor* idle = hardware.Connect(8, 0.1);
    idle->m_alwaysListed = false;
    FakeSensor* second = hardware.Connect(9, 0.1);
    second->m_secondListing = true;
    // The run gives the node of kind 12 something to show below the Position column.
    position->m_dataSets.push_back(std::make_unique<ZDataSet>(QUuid::createUuid(), 1, 7, false, 0,
                                                              std::make_unique<ZIndexCache>(3),
                                                              std::make_unique<ZIndexCache>(3), nullptr));
    position->m_dataSets.back()->SetName(QStringLiteral("Run 1"));

    ZDataSummaryDefinition definition;
    definition.AddChild(2)->AddChild(11)->AddChild(12);
    definition.AddChild(3);
    ZDataSummary summary;
    repository.FillDataSummary(summary, definition, 0, 13, -1, -1, {});
    EXPECT_EQ(ChildTexts(summary), (QStringList{QStringLiteral("Sensor 7"), QStringLiteral("Sensor 9"),
                                                QStringLiteral("Sensor 7")}));
    // The dump has one line per node, indented by one space per level. The first Sensor 7 carries
    // its column and run because its definition has children; the last one comes from kind 3,
    // whose definition has none.
    EXPECT_EQ(summary.Dump(), QStringLiteral("Sensor 7\n Position\n  Run 1\nSensor 9\nSensor 7\n"));
    EXPECT_EQ(summary.ChildSummary(0)->GetSensor(), motion);
    EXPECT_EQ(summary.ChildSummary(0)->ChildSummary(0)->GetColumn(), position);
    // A node answers only for what it stands for: a sensor node gives no column, even with a
    // column node below it.
    EXPECT_EQ(summary.ChildSummary(0)->GetColumn(), nullptr);

    // A refill starts from an empty tree.
    repository.FillDataSummary(summary, definition, 0, 13, 6, -1, {});
    // Position has type 5, so asking for type 6 leaves no sensor with a matching column, and the
    // sensor nodes go as well.
    EXPECT_TRUE(ChildTexts(summary).isEmpty());
}

TEST_F(DataSummaryTest, HeadingsHoldTheirTextsAndTheClockListsTheMastersFirst)
{
    Add(1002, QStringLiteral("Lap time"));
    // The cast holds only while the repository builds its master columns as fakes.
    static_cast<FakeDataSource*>(repository.GetMasterTimeMeasurement())->m_name = QStringLiteral("Time");
    static_cast<FakeDataSource*>(repository.GetMasterDateTimeMeasurement())->m_name = QStringLiteral("Date");
    repository.SetClockName(QStringLiteral("!Clock"));
    repository.SetIndexName(QStringLiteral("!Index!"));

    ZDataSummaryDefinition definition;
    definition.AddChild(14)->AddChild(11);
    definition.AddChild(13);
    definition.AddChild(23)->AddChild(11);
    ZDataSummary summary;
    repository.FillDataSummary(summary, definition, 0, 0, -1, -1, {});
    ASSERT_EQ(summary.GetChildCount(), 3);
    EXPECT_EQ(ChildTexts(*summary.ChildSummary(0)),
              (QStringList{QStringLiteral("Time"), QStringLiteral("Date"), QStringLiteral("Lap time")}));
    EXPECT_EQ(summary.ChildSummary(0)->Text(), QStringLiteral("!Clock"));
    // Kinds 13 and 23 keep their name in the heading alone and return an empty text, while the
    // clock group above returns its name as text.
    EXPECT_TRUE(summary.ChildSummary(1)->Text().isEmpty());
    EXPECT_EQ(summary.ChildSummary(1)->GetHeading(), QStringLiteral("!Index!"));
    ZDataSummary* hiddenNode = summary.ChildSummary(2);
    EXPECT_TRUE(hiddenNode->Text().isEmpty());
    EXPECT_EQ(hiddenNode->GetHeading(), QStringLiteral("!Hidden Sources!"));
    EXPECT_EQ(hiddenNode->GetParentSummary(), &summary);
    // The internal column stays out of the hidden group.
    EXPECT_EQ(ChildTexts(*hiddenNode), QStringList{QStringLiteral("Hidden")});
}

TEST_F(DataSummaryTest, DefaultDefinitionHasThePickersShape)
{
    ZDataSummaryDefinition definition;
    // This child has to be gone afterwards: building the default replaces what the definition
    // held, so 5 is not among the kinds.
    definition.AddChild(5);
    repository.BuildDefaultSummaryDefinition(definition);
    QList<int> kinds;
    for (int i = 0; i < definition.GetChildCount(); ++i)
        kinds.append(definition.Child(i)->GetKind());
    EXPECT_EQ(kinds, (QList<int>{3, 4, 21, 16, 17, 22, 14}));
    // Index 2 is the kind 21 group. Its video node holds a nested group of kind 23 as second
    // child, the same shape the video test below builds by hand.
    const ZDataSummaryDefinition* video = definition.Child(2)->Child(0);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetKind(), 6);
    EXPECT_EQ(video->Child(1)->GetKind(), 23);
    EXPECT_EQ(definition.Child(4)->GetChildCount(), 3);
}

TEST_F(DataSummaryTest, VideoAnalysisColumnsAreGroupedByTheirVideoInFirstSeenOrder)
{
    FakeDataSource* videoA = Add(200, QStringLiteral("Video A"));
    FakeDataSource* videoB = Add(200, QStringLiteral("Video B"));
    FakeDataSource* videoC = Add(200, QStringLiteral("Video C"));
    // Without a video the column gets a fresh EUID that matches no source, which makes it an
    // orphan.
    auto column = [this](const char* name, FakeDataSource* video, int genericType, bool visible = true) {
        FakeDataSource* source = Add(1009, QString::fromLatin1(name));
        source->m_videoSourceEuid = video ? video->GetEUID() : QUuid::createUuid();
        source->m_genericType = genericType;
        source->m_visible = visible;
    };
    // Video B's column comes before Video A's although Video A was added first, so the expected
    // group order can only come from the columns.
    column("B x", videoB, 5);
    column("A x", videoA, 5);
    column("A y", videoA, 6);
    column("C z", videoC, 6);
    column("A hidden", videoA, 5, false);
    column("B hidden", videoB, 5, false);
    column("Lost", nullptr, 5); // its video is not in the repository
    repository.SetVideoAnalysisName(QStringLiteral("!Video Analysis!"));

    ZDataSummaryDefinition definition;
    ZDataSummaryDefinition* videoDefinition = definition.AddChild(21)->AddChild(6);
    videoDefinition->AddChild(11);
    videoDefinition->AddChild(23)->AddChild(11);
    definition.AddChild(6)->AddChild(11); // videos outside the heading: nothing

    struct Case
    {
        int genericType;
        QString dump;
    };
    // An empty dump line is the kind 23 node, whose text is empty. The fixture's Hidden column has
    // no video and appears under each video until type 5 filters it out. Video C has only a column
    // of type 6, so it loses its group in the second case. Lost appears in neither.
    const Case cases[] = {
        {-1, QStringLiteral("!Video Analysis!\n"
                            " Video B\n  B x\n  \n   Hidden\n   B hidden\n"
                            " Video A\n  A x\n  A y\n  \n   Hidden\n   A hidden\n"
                            " Video C\n  C z\n  \n   Hidden\n")},
        // Only videos with a column of the type get a group, and list only those columns.
        {5, QStringLiteral("!Video Analysis!\n"
                           " Video B\n  B x\n  \n   B hidden\n"
                           " Video A\n  A x\n  \n   A hidden\n")},
    };
    for (const Case& c : cases) {
        ZDataSummary summary;
        repository.FillDataSummary(summary, definition, 0, 0, c.genericType, -1, {});
        EXPECT_EQ(summary.Dump(), c.dump) << c.genericType;
        ASSERT_EQ(summary.GetChildCount(), 1) << c.genericType;
        EXPECT_EQ(summary.ChildSummary(0)->ChildSummary(0)->GetVideo(), videoB);
        EXPECT_EQ(summary.ChildSummary(0)->ChildSummary(0)->GetKind(), 6);
    }
}

TEST_F(DataSummaryTest, CalculationFlagPlacesImmediateCalculationsWithCalculationsOrApart)
{
    FakeDataSource* speed = Add(1007, QStringLiteral("Speed"));
    FakeDataSource* slope = Add(101, QStringLiteral("Slope"));
    slope->m_calculationFlag = true;
    FakeDataSource* ratio = Add(101, QStringLiteral("Ratio"));
    Add(100, QStringLiteral("g"));
    // The constant g is left without type 5, so the filter drops it and it can't keep the second
    // group alive.
    for (FakeDataSource* source : {speed, slope, ratio})
        source->m_genericType = 5;

    ZDataSummaryDefinition definition;
    definition.AddChild(7);
    definition.AddChild(8);

    struct Case
    {
        bool ratioFlag;
        QList<int> kinds;
        QList<QStringList> columns;
    };
    // Speed and a flagged 101 column go under kind 7, an unflagged 101 column under kind 8. Slope
    // is flagged in both cases, so only Ratio moves.
    const Case cases[] = {
        {false, {7, 8}, {{QStringLiteral("Speed"), QStringLiteral("Slope")}, {QStringLiteral("Ratio")}}},
        // With every immediate calculation among the calculations the group is left out.
        {true, {7}, {{QStringLiteral("Speed"), QStringLiteral("Slope"), QStringLiteral("Ratio")}}},
    };
    for (const Case& c : cases) {
        ratio->m_calculationFlag = c.ratioFlag;
        ZDataSummary summary;
        repository.FillDataSummary(summary, definition, 0, 0, 5, -1, {});
        QList<int> kinds;
        QList<QStringList> columns;
        for (int i = 0; i < summary.GetChildCount(); ++i) {
            kinds.append(summary.ChildSummary(i)->GetKind());
            columns.append(ChildTexts(*summary.ChildSummary(i)));
        }
        EXPECT_EQ(kinds, c.kinds) << c.ratioFlag;
        EXPECT_EQ(columns, c.columns) << c.ratioFlag;
    }
}
