#include "Render/RenderSets/ZRenderSet.h"

#include "RenderSetTestSupport.h"

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The fixture's plot with its set holding two measurements of two and three
// runs (five renderers), and a second, fresh plot with one left axis and
// one empty set to load into.
class RenderSetPersistenceTest : public ::testing::Test, public RenderSetFixture
{
protected:
    RenderSetPersistenceTest()
    {
        target = std::make_unique<RenderSetPlotArea>(&owner);
        target->resize(400, 300);
        targetAxis = new SizedAxis(target.get(), false, 30.0);
        target->AddDependentAxis(targetAxis, ZAxisUsage(target.get(), ZAxisUsage::LeftDependent, -1));
        targetSet = new FakeBundleRenderSet(target.get());
        target->AddRenderSet(targetSet);
    }
    ~RenderSetPersistenceTest() override { target.reset(); }

    void FillSet()
    {
        plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
        position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}, {"Run 2", 1}, {"Run 3", 1}});
        set->AddDataTokenSimple(position->GetDataToken(), true);
        set->AddDataTokenSimple(velocity->GetDataToken(), true);
        ASSERT_EQ(set->GetActiveRenderers().size(), 5);
    }

    // The set's element, saved into a container as the plot area does.
    QDomElement SaveSet(ZRenderSet& source)
    {
        document = QDomDocument();
        QDomElement container = document.createElement(QStringLiteral("ZPlotAreaRenderSet"));
        document.appendChild(container);
        source.Save(container);
        return container;
    }
    QDomElement Parse(const QString& text)
    {
        document = QDomDocument();
        EXPECT_TRUE(document.setContent(text));
        return document.documentElement();
    }

    QDomDocument document;
    FakeRunMeasurement* position = nullptr;
    FakeRunMeasurement* velocity = nullptr;
    std::unique_ptr<RenderSetPlotArea> target;
    SizedAxis* targetAxis = nullptr;
    FakeBundleRenderSet* targetSet = nullptr;
};

QStringList ChildNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names.append(child.tagName());
    return names;
}

TEST_F(RenderSetPersistenceTest, SetWritesAxisTokensAndRenderersInOrderAndReadsThemBack)
{
    FillSet();

    const QDomElement saved = SaveSet(*set).firstChildElement(QStringLiteral("ZRenderSet"));

    ASSERT_FALSE(saved.isNull());
    const QString token = QStringLiteral("ZRSNonDataSelectorProvidedInputs");
    const QString renderer = QStringLiteral("ZRSIndividualRenederer");
    EXPECT_EQ(ChildNames(saved), (QStringList{"ZAxisUsage", "ZLinearAxis", token, token, renderer, renderer,
                                              renderer, renderer, renderer}));
    EXPECT_EQ(saved.firstChildElement(token).attribute(QStringLiteral("EUID")),
              position->GetDataToken().GetEUID().toString());

    targetSet->Load(saved.parentNode());

    EXPECT_EQ(targetSet->GetDataTokens(), (QList<ZDataToken>{position->GetDataToken().SourceOnly(),
                                                             velocity->GetDataToken().SourceOnly()}));
    ASSERT_EQ(targetSet->GetActiveRenderers().size(), 5);
    EXPECT_EQ(targetSet->GetDependentAxis(), targetAxis);
    EXPECT_EQ(targetAxis->GetOwner(), targetSet);
    // Each renderer reads its own element: the unique ids come back in order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(targetSet->GetActiveRenderers().at(i)->GetUniqueId(),
                  set->GetActiveRenderers().at(i)->GetUniqueId());
    EXPECT_TRUE(targetSet->GetWatchedSources().contains(position));
    for (ZTwoDimensionDataRender* loaded : targetSet->GetActiveRenderers())
        EXPECT_EQ(loaded->parentItem(), target->GetDataArea());
}

TEST_F(RenderSetPersistenceTest, SetAsideRenderersAreNotSaved)
{
    FillSet();
    ZTwoDimensionDataRender* setAside = RendererOf(position, QStringLiteral("Run 2"));
    set->RendererDataSetDeleted(setAside);
    ASSERT_TRUE(set->GetSetAsideRenderers().contains(setAside));

    const QDomElement container = SaveSet(*set);
    targetSet->Load(container);

    EXPECT_EQ(targetSet->GetActiveRenderers().size(), 4);
    for (ZTwoDimensionDataRender* loaded : targetSet->GetActiveRenderers())
        EXPECT_NE(loaded->GetUniqueId(), setAside->GetUniqueId());
}

TEST_F(RenderSetPersistenceTest, TokensOfVanishedOrMalformedSourcesAreDropped)
{
    FillSet();
    const QDomElement container = Parse(
        QStringLiteral("<ZPlotAreaRenderSet><ZRenderSet ZRSInstanceIdentifier=\"1\">"
                       "<ZRSNonDataSelectorProvidedInputs EUID=\"%1\" "
                       "TokenDataSetID=\"{00000000-0000-0000-0000-000000000000}\" "
                       "TokenDataSourceType=\"1000\" TokenUnitType=\"512\"/>"
                       "<ZRSNonDataSelectorProvidedInputs EUID=\"{0d1b2c3a-0000-4000-8000-00000000beef}\"/>"
                       "<ZRSNonDataSelectorProvidedInputs EUID=\"{not-a-uuid\"/>"
                       "<ZRSNonDataSelectorProvidedInputs EUID=\"%1\" TokenUnitType=\"512\"/>"
                       "<SomethingNewer Attribute=\"x\"/>"
                       "</ZRenderSet></ZPlotAreaRenderSet>")
            .arg(velocity->GetDataToken().GetEUID().toString()));

    targetSet->Load(container);

    EXPECT_EQ(targetSet->GetDataTokens(), QList<ZDataToken>{velocity->GetDataToken().SourceOnly()});
    // No usage element: the set has no dependent axis afterwards.
    EXPECT_EQ(targetSet->GetDependentAxis(), nullptr);
}

// ---- instance identifiers -------------------------------------------------------

// Once a document with a huge identifier has raised the shared counter to its
// limit, the sets made afterwards take numbers above that limit. A document
// holding them must read back with the same, still distinct, numbers.
TEST_F(RenderSetPersistenceTest, IdentifiersAboveTheCountersLimitReadBackUnchanged)
{
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<C><ZRenderSet ZRSInstanceIdentifier=\"%1\"/></C>").arg(INT_MAX)));
    FakeBundleRenderSet(plot.get()).Load(document.documentElement());
    ASSERT_GE(ZRenderSet::GetInstanceCounter(), ZRenderSet::kMaxRaisedInstanceCounter);

    FakeBundleRenderSet first(plot.get());
    FakeBundleRenderSet second(plot.get());
    ASSERT_GT(first.GetOwnerId(), ZRenderSet::kMaxRaisedInstanceCounter);

    for (FakeBundleRenderSet* made : {&first, &second}) {
        FakeBundleRenderSet reopened(target.get());
        reopened.Load(SaveSet(*made));
        EXPECT_EQ(reopened.GetOwnerId(), made->GetOwnerId());
    }
    EXPECT_NE(first.GetOwnerId(), second.GetOwnerId());
}

struct IdentifierCase
{
    const char* name;
    // The saved text; "%above" stands for a value above the current counter.
    QString saved;
    bool raisesCounter;
};

class RenderSetIdentifierTest : public ::testing::TestWithParam<IdentifierCase>, public RenderSetFixture
{
};

TEST_P(RenderSetIdentifierTest, LoadedIdentifierAndTheNextSetsNumber)
{
    const IdentifierCase& c = GetParam();
    const int counter = ZRenderSet::GetInstanceCounter();
    const int above = counter + 4;
    QString saved = c.saved;
    saved.replace(QStringLiteral("%above"), QString::number(above));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<C><ZRenderSet %1/></C>")
            .arg(saved.isNull() ? QString() : QStringLiteral("ZRSInstanceIdentifier=\"%1\"").arg(saved))));
    FakeBundleRenderSet loaded(plot.get());
    const int counterBefore = ZRenderSet::GetInstanceCounter();

    loaded.Load(document.documentElement());
    FakeBundleRenderSet next(plot.get());

    if (c.saved == QStringLiteral("%above")) {
        EXPECT_EQ(loaded.GetOwnerId(), above);
        // The next set follows the loaded one, unless an earlier test of this
        // process has already taken the counter up to its limit.
        const int raised = std::min(above, ZRenderSet::kMaxRaisedInstanceCounter);
        EXPECT_EQ(next.GetOwnerId(), std::max(counterBefore, raised) + 1);
    } else if (c.raisesCounter) {
        // An identifier at or beyond the top of int is kept as the largest
        // int, but the counter only climbs to its limit: the next set does
        // not overflow it.
        EXPECT_EQ(loaded.GetOwnerId(), INT_MAX);
        EXPECT_GT(next.GetOwnerId(), ZRenderSet::kMaxRaisedInstanceCounter);
        EXPECT_LT(next.GetOwnerId(), ZRenderSet::kMaxRaisedInstanceCounter + (1 << 20));
    } else {
        EXPECT_EQ(loaded.GetOwnerId(), 0);
        EXPECT_EQ(next.GetOwnerId(), counterBefore + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Identifiers, RenderSetIdentifierTest,
                         ::testing::Values(IdentifierCase{"AboveCounter", QStringLiteral("%above"), true},
                                           IdentifierCase{"Missing", QString(), false},
                                           IdentifierCase{"Malformed", QStringLiteral("abc"), false},
                                           IdentifierCase{"Negative", QStringLiteral("-5"), false},
                                           IdentifierCase{"NearIntMax", QString::number(INT_MAX), true},
                                           IdentifierCase{"BeyondInt", QStringLiteral("4294967296"), true}),
                         [](const ::testing::TestParamInfo<IdentifierCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
