/*
 * Saves plots to XML text and loads that text, or hand-written documents, into other plots. The
 * fake owner translates curve-fit entries and logs each translation, and the fake plot logs where
 * dependent axes are placed, so the tests can check both the resulting state and the calls that
 * led to it. The fixture creates the data repository before a test body runs and takes it down
 * afterwards. The cases cover full round trips, several forms of the curve-fit selections, refused
 * documents and limits on counts.
 */
#include "Render/PlotArea/ZPlotArea.h"

#include "RenderSetTestSupport.h"

#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

namespace {

// An owner that maps curve-fit menu entries (type = 100 + index, older
// entries to index + 10) and records the curve-fit and render-set calls.
class DocumentOwner : public RenderSetPlotOwner
{
public:
    int GetCurveFitTypeForMenuIndex(int menuIndex) override
    {
        calls.append(45);
        return 100 + menuIndex;
    }
    int GetMenuIndexForLegacyIndex(int itemIndex) override
    {
        calls.append(46);
        return itemIndex + 10;
    }
    // This undoes the mapping above: type 104 gives index 4. A type below 100 gives a negative
    // index, which the unmapped case relies on.
    int GetMenuIndexForCurveFitType(int curveFitType) override
    {
        calls.append(47);
        return curveFitType - 100;
    }
    void GetDefaultCurveFitSelections(ZCurveFitSelections& selections) override
    {
        calls.append(59);
        // A single tick at an index that the test documents do not use shows that the selections
        // came from these defaults.
        selections.checked[3] = true;
    }
    void OnRenderSetLoaded(ZPlotArea*, const ZDataToken& token) override { loadedSets.append(token); }

    // Calls are kept in order under the numbers 45, 46, 47 and 59, so a test can also prove that a
    // translation was not asked for.
    QList<int> calls;
    QList<ZDataToken> loadedSets;
};

// A plot whose render sets have fake bundles and which notes where each
// dependent axis is placed.
class DocumentPlotArea : public RenderSetPlotArea
{
public:
    // Passing false leaves out the first render set, so that loading can be tried on a plot that
    // has none to reuse.
    explicit DocumentPlotArea(IPlotAreaOwner* owner, bool withFirstSet = true) : RenderSetPlotArea(owner)
    {
        resize(400, 300);
        if (withFirstSet)
            AddRenderSet(new FakeBundleRenderSet(this));
    }
    ZRenderSet* CreateRenderSet() override { return new FakeBundleRenderSet(this); }
    void AddDependentAxis(ZLinearAxis* axis, const ZAxisUsage& usage) override
    {
        // The requested usage is noted before the base class acts on it, so an index of -1 is
        // recorded as asked and not as the position the axis ends up in.
        placements.append(qMakePair(usage.GetRole(), usage.GetIndex()));
        ZPlotArea::AddDependentAxis(axis, usage);
    }
    QList<QPair<int, int>> placements;
};

// Gives each test a fresh repository and owner. Plots are locals of the test body, so they are
// destroyed before the fixture takes down the undo stack and the repository they may use.
class PlotAreaPersistenceTest : public ::testing::Test
{
protected:
    PlotAreaPersistenceTest() { ZDataRepository::CreateInstance(); }
    ~PlotAreaPersistenceTest() override
    {
        ZUndoStack::DestroyInstance();
        ZDataRepository::DestroyInstance();
    }

    // The document text of the plot's element.
    static QString SaveText(ZPlotArea& plot)
    {
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("Graph"));
        document.appendChild(root);
        // Save adds the plot's element below the root. Load is given that same root and looks for
        // the plot element itself, so the saved text can be passed straight back.
        plot.Save(root);
        return document.toString();
    }
    // The caller supplies the document so that it outlives the returned element. A parse failure
    // is reported but does not stop the test.
    static QDomElement Root(QDomDocument& document, const QString& text)
    {
        EXPECT_TRUE(document.setContent(text)) << text.toStdString();
        return document.documentElement();
    }
    // A minimal plot element with the attributes and children given.
    static QString PlotText(const QString& attributes, const QString& children = QString())
    {
        return QStringLiteral("<Graph><ZPlotArea %1>%2</ZPlotArea></Graph>").arg(attributes, children);
    }

    DocumentOwner owner;
};

TEST_F(PlotAreaPersistenceTest, AxesAndRenderSetsLoadIntoAFreshPlot)
{
    // The source starts with one render set from its constructor and gets two more, so three are
    // saved.
    DocumentPlotArea source(&owner);
    for (int role : {ZAxisUsage::LeftDependent, ZAxisUsage::LeftDependent, ZAxisUsage::RightDependent})
        source.AddDependentAxis(source.CreateLinearAxis(0), ZAxisUsage(&source, role, -1));
    source.AddRenderSet(new FakeBundleRenderSet(&source));
    source.AddRenderSet(new FakeBundleRenderSet(&source));
    const QString text = SaveText(source);
    DocumentPlotArea loaded(&owner);
    ZRenderSet* first = loaded.GetRenderSets().first();
    QDomDocument document;

    ASSERT_TRUE(loaded.Load(Root(document, text)));

    EXPECT_EQ(loaded.GetLeftAxes().size(), 2);
    EXPECT_EQ(loaded.GetRightAxes().size(), 1);
    // The first axis of a side is appended, the next one goes before it.
    EXPECT_EQ(loaded.placements, (QList<QPair<int, int>>{{1, -1}, {1, 0}, {2, -1}}));
    ASSERT_EQ(loaded.GetRenderSets().size(), 3);
    // The set that the fresh plot already had is filled from the first saved one instead of being
    // replaced, and two more are created for the rest.
    EXPECT_EQ(loaded.GetRenderSets().first(), first);
    for (ZRenderSet* set : loaded.GetRenderSets())
        EXPECT_EQ(set->GetPlotArea(), &loaded);
    // The owner hears about each loaded set once, including the reused one.
    EXPECT_EQ(owner.loadedSets.size(), 3);
}

TEST_F(PlotAreaPersistenceTest, SettingsSurviveARoundTripAndUnknownPartsAreIgnored)
{
    DocumentPlotArea source(&owner);
    source.SetAutoScalingBehaviorWhenDataPointChanges(2);
    source.SetAutoScalingBehaviorWhenNewDataSetAdded(5);
    source.SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    source.SetOriginLockedForMultiAxis(true);
    source.GetRendererDefaults().lineStyle = 3;
    source.GetIndependentAxis()->SetUnitRange(-2.0, 8.0);
    QString text = SaveText(source);
    // An unknown element goes in front of each axis element and an unknown attribute into the plot
    // element. Neither may stop the load or disturb the parts that are known.
    text.replace(QStringLiteral("<ZLinearAxis"), QStringLiteral("<FromANewerProgram a=\"1\"/><ZLinearAxis"));
    text.replace(QStringLiteral("<ZPlotArea "), QStringLiteral("<ZPlotArea ZPAFutureSetting=\"7\" "));
    DocumentPlotArea loaded(&owner);
    QDomDocument document;

    ASSERT_TRUE(loaded.Load(Root(document, text)));

    EXPECT_EQ(loaded.GetAutoScalingBehaviorWhenDataPointChanges(), 2);
    EXPECT_EQ(loaded.GetAutoScalingBehaviorWhenNewDataSetAdded(), 5);
    EXPECT_EQ(loaded.GetBehaviorWhenNewDataSetAdded(), int(ZRenderSet::ShowAll));
    EXPECT_TRUE(loaded.GetOriginLockedForMultiAxis());
    // The lock mode is not set by the test; it follows from the origin lock.
    EXPECT_EQ(loaded.GetMultiAxisLockMode(), 2);
    EXPECT_EQ(loaded.GetRendererDefaults().lineStyle, 3);
    EXPECT_DOUBLE_EQ(loaded.GetIndependentAxis()->GetMinimum(), -2.0);
    EXPECT_DOUBLE_EQ(loaded.GetIndependentAxis()->GetMaximum(), 8.0);
    // Comparing the whole text also covers saved settings that have no check of their own, and
    // shows that the unknown parts are not written back.
    EXPECT_EQ(SaveText(loaded), SaveText(source));
}

// ---- curve-fit selections ---------------------------------------------------------

TEST_F(PlotAreaPersistenceTest, SavedSelectionsKeepTheirStateAndTypes)
{
    DocumentPlotArea source(&owner);
    // Three names with ticks at 0 and 2 leave entry 1 without a value in the map. The owner turns
    // the ticked indexes into types 100 and 102, and an unticked entry gets no element.
    ZCurveFitSelections selections;
    selections.names = QStringList{"Linear", "Quadratic", "Power"};
    selections.checked[0] = true;
    selections.checked[2] = true;
    selections.enabled = false;
    source.SetCurveFitSelections(selections);
    QDomDocument document;

    const QDomElement plot = Root(document, SaveText(source)).firstChildElement(QStringLiteral("ZPlotArea"));

    const QDomElement saved = plot.firstChildElement(QStringLiteral("ZPACurveFitSelections"));
    EXPECT_EQ(saved.attribute(QStringLiteral("ZPACurveFitState")), QStringLiteral("FALSE"));
    QStringList types;
    for (QDomElement c = saved.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        types.append(c.tagName() + QLatin1Char('=') + c.attribute(QStringLiteral("ZPACurveFitType")));
    EXPECT_EQ(types, (QStringList{"ZPACurveFitChecked=100", "ZPACurveFitChecked=102"}));
    // The unticked entry was added to the map as false.
    EXPECT_EQ(source.GetCurveFitSelections().checked.value(1, true), false);
    // This marker tells Load that the numbers are curve-fit types and not menu positions.
    EXPECT_EQ(plot.attribute(QStringLiteral("ZPASavedCurveFitTypeNotMenuIndex")), QStringLiteral("1"));
}

TEST_F(PlotAreaPersistenceTest, LoadedTicksWithoutMenuNamesSurviveTheNextSave)
{
    DocumentPlotArea plot(&owner);
    QDomDocument document;
    ASSERT_TRUE(
        plot.Load(Root(document, PlotText(QStringLiteral("ZPASavedCurveFitTypeNotMenuIndex=\"1\""),
                                          QStringLiteral("<ZPACurveFitSelections ZPACurveFitState=\"TRUE\">"
                                                         "<ZPACurveFitChecked ZPACurveFitType=\"105\"/>"
                                                         "</ZPACurveFitSelections>")))));
    // Names are not part of what was loaded, so Save cannot rely on them to find the ticks. Type
    // 105 becomes index 5, is saved as 105 again and must come back as 5.
    ASSERT_TRUE(plot.GetCurveFitSelections().names.isEmpty());
    DocumentPlotArea again(&owner);
    QDomDocument saved;

    ASSERT_TRUE(again.Load(Root(saved, SaveText(plot))));

    EXPECT_EQ(again.GetCurveFitSelections().checked, (QMap<int, bool>{{5, true}}));
    EXPECT_TRUE(again.GetCurveFitSelections().enabled);
}

// One form of stored selections, with the owner calls it should cause and the state it should
// leave. The calls are listed in order, and the ticked indexes are ascending because they are read
// from a sorted map.
struct SelectionCase
{
    const char* name;
    QString attributes;
    QString children;
    QList<int> calls;
    QList<int> ticked;
    bool enabled;
};

class PlotAreaSelectionTest : public PlotAreaPersistenceTest,
                              public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P(PlotAreaSelectionTest, SelectionsAreMappedThroughTheOwner)
{
    const SelectionCase& c = GetParam();
    DocumentPlotArea plot(&owner);
    QDomDocument document;

    ASSERT_TRUE(plot.Load(Root(document, PlotText(c.attributes, c.children))));

    // The whole list is compared, so an extra or repeated question to the owner fails the test
    // too.
    EXPECT_EQ(owner.calls, c.calls);
    QList<int> ticked;
    for (auto it = plot.GetCurveFitSelections().checked.cbegin();
         it != plot.GetCurveFitSelections().checked.cend(); ++it)
        if (it.value())
            ticked.append(it.key());
    EXPECT_EQ(ticked, c.ticked);
    EXPECT_EQ(plot.GetCurveFitSelections().enabled, c.enabled);
}

// With the marker, types 104 and 101 become indexes 4 and 1. Without it, the checked items 1 and 2
// go through the older mapping and become 11 and 12, while the unchecked item 0 causes no call.
// The defaults are requested when both marker and selections are absent; the marker alone means
// that nothing was ticked. Type 3 maps to 3 - 100 = -97, which is no menu index and so ticks
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Forms, PlotAreaSelectionTest,
    ::testing::Values(
        SelectionCase{"CurveFitTypes",
                      QStringLiteral("ZPASavedCurveFitTypeNotMenuIndex=\"1\""),
                      QStringLiteral("<ZPACurveFitSelections ZPACurveFitState=\"TRUE\">"
                                     "<ZPACurveFitChecked ZPACurveFitType=\"104\"/>"
                                     "<ZPACurveFitChecked ZPACurveFitType=\"101\"/></ZPACurveFitSelections>"),
                      {47, 47},
                      {1, 4},
                      true},
        SelectionCase{
            "EarlierCheckedItemList",
            QString(),
            QStringLiteral("<ZPACurveFitSelections NumberOfNames=\"3\" Enabled=\"1\">"
                           "<CheckedItem Name=\"a\" Index=\"0\" IsChecked=\"0\"/>"
                           "<CheckedItem Name=\"b\" Index=\"1\" IsChecked=\"1\"/>"
                           "<CheckedItem Name=\"c\" Index=\"2\" IsChecked=\"1\"/></ZPACurveFitSelections>"),
            {46, 46},
            {11, 12},
            true},
        SelectionCase{"NoneAsksForTheDefaults", QString(), QString(), {59}, {3}, false},
        SelectionCase{"MarkerWithoutSelections",
                      QStringLiteral("ZPASavedCurveFitTypeNotMenuIndex=\"1\""),
                      QString(),
                      {},
                      {},
                      false},
        SelectionCase{"UnmappedTypeTicksNothing",
                      QStringLiteral("ZPASavedCurveFitTypeNotMenuIndex=\"1\""),
                      QStringLiteral("<ZPACurveFitSelections><ZPACurveFitChecked ZPACurveFitType=\"3\"/>"
                                     "</ZPACurveFitSelections>"),
                      {47},
                      {},
                      false}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(PlotAreaPersistenceTest, OriginLockWrittenAsOneReadsTrue)
{
    DocumentPlotArea plot(&owner);
    QDomDocument document;

    ASSERT_TRUE(plot.Load(Root(document, PlotText(QStringLiteral("ZPAOriginLockedForMultiAxis=\"1\"")))));

    // The value 1 has to be read as true, and the lock mode then follows it to 2, as it does after
    // a full round trip.
    EXPECT_TRUE(plot.GetOriginLockedForMultiAxis());
    EXPECT_EQ(plot.GetMultiAxisLockMode(), 2);
}

// ---- broken and hostile documents -------------------------------------------------

struct BrokenCase
{
    const char* name;
    QString text;
    const char* errorPart;
};

class PlotAreaBrokenDocumentTest : public PlotAreaPersistenceTest,
                                   public ::testing::WithParamInterface<BrokenCase>
{
};

TEST_P(PlotAreaBrokenDocumentTest, IsRefusedWithAReasonAndChangesNothing)
{
    const BrokenCase& c = GetParam();
    DocumentPlotArea plot(&owner);
    // One case stores 0 for this setting ahead of a bad count. Starting from 2 makes it visible if
    // Load applies values before it has checked the whole document.
    plot.SetAutoScalingBehaviorWhenDataPointChanges(2);
    const QString before = SaveText(plot);
    QDomDocument document;
    QString error;

    EXPECT_FALSE(plot.Load(Root(document, c.text), &error));

    EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
    EXPECT_EQ(SaveText(plot), before);
    EXPECT_EQ(plot.GetRenderSets().size(), 1);
    EXPECT_TRUE(plot.GetLeftAxes().isEmpty());
    // The owner must not be asked to translate anything for a document that is then refused.
    EXPECT_TRUE(owner.calls.isEmpty());
}

// The first case has an element whose name merely begins like the wanted one. The count 4294967296
// is 2 to the power 32, which would become 0 if cut to 32 bits, so it has to be refused as out of
// range. In the last case the first container is valid and the second lacks its set; the message
// counts from zero and therefore names render set 1.
INSTANTIATE_TEST_SUITE_P(
    Documents, PlotAreaBrokenDocumentTest,
    ::testing::Values(
        BrokenCase{"NoPlotElement", QStringLiteral("<Graph><ZPlotAreaX/></Graph>"), "no \"ZPlotArea\""},
        BrokenCase{"CountNotANumber",
                   QStringLiteral("<Graph><ZPlotArea ZPAAutoScalingBehaviorWhenDataPointChanges=\"0\" "
                                  "ZPALeftSideDependentAxisCount=\"abc\"/></Graph>"),
                   "ZPALeftSideDependentAxisCount"},
        BrokenCase{
            "CountBeyondInt",
            QStringLiteral("<Graph><ZPlotArea ZPARightSideDependentAxisCount=\"4294967296\"/></Graph>"),
            "ZPARightSideDependentAxisCount"},
        BrokenCase{"RenderSetContainerWithoutSet",
                   QStringLiteral("<Graph><ZPlotArea ZPALeftSideDependentAxisCount=\"1\">"
                                  "<ZPlotAreaRenderSet><ZRenderSet/></ZPlotAreaRenderSet>"
                                  "<ZPlotAreaRenderSet><Other/></ZPlotAreaRenderSet></ZPlotArea></Graph>"),
                   "render set 1"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(PlotAreaPersistenceTest, HugeAndNegativeCountsAreBounded)
{
    DocumentPlotArea plot(&owner);
    QString sets;
    // Five sets more than the limit are written, each with an identifier that is just short text,
    // which must not make the load fail.
    for (int i = 0; i < ZPlotArea::kMaxLoadedRenderSets + 5; ++i)
        sets += QStringLiteral(
            "<ZPlotAreaRenderSet><ZRenderSet ZRSInstanceIdentifier=\"abc\"/></ZPlotAreaRenderSet>");
    QDomDocument document;

    ASSERT_TRUE(plot.Load(Root(document, PlotText(QStringLiteral("ZPALeftSideDependentAxisCount=\"1000000\" "
                                                                 "ZPARightSideDependentAxisCount=\"-1\""),
                                                  sets))));

    // A count that fits an int but is too large is cut to the limit instead of being refused, and
    // a negative one gives no axes. The render set limit covers the total, including the set the
    // plot began with.
    EXPECT_EQ(plot.GetLeftAxes().size(), ZPlotArea::kMaxLoadedAxesPerSide);
    EXPECT_TRUE(plot.GetRightAxes().isEmpty());
    EXPECT_EQ(plot.GetRenderSets().size(), ZPlotArea::kMaxLoadedRenderSets);
}

TEST_F(PlotAreaPersistenceTest, PlotWithoutFirstSetOrOwnerStillLoads)
{
    DocumentPlotArea source(&owner);
    source.AddRenderSet(new FakeBundleRenderSet(&source));
    const QString text = SaveText(source);
    DocumentPlotArea bare(nullptr, false);
    // The saved text still describes an independent axis. With none in the plot to receive it,
    // Load has to pass over that element and must not create an axis.
    bare.DeleteIndependentAxis();
    QDomDocument document;

    ASSERT_TRUE(bare.Load(Root(document, text)));

    // There was no set to reuse, so both saved sets are newly created, and the missing owner is
    // simply not told.
    EXPECT_EQ(bare.GetRenderSets().size(), 2);
    EXPECT_EQ(bare.GetRenderSets().first()->GetPlotArea(), &bare);
    EXPECT_EQ(bare.GetIndependentAxis(), nullptr);
    // Saving without the independent axis leaves its element out.
    QDomDocument saved;
    EXPECT_TRUE(Root(saved, SaveText(bare))
                    .firstChildElement(QStringLiteral("ZPlotArea"))
                    .firstChildElement(QStringLiteral("ZLinearAxis"))
                    .isNull());
}

} // namespace
