/*
 * Checks the lookups that compare data tokens and find the measurement, names and runs behind
 * them. The matching cases run as a parameterised test, each once with the data repository in
 * place and once after it is destroyed. The other tests look up names through the repository or
 * through a renderer, and expect null or an empty string once the source or run cannot be found.
 * The last one checks which runs of a measurement are listed for showing, and in what order.
 */
#include "Render/RenderSets/ZRenderSetLookups.h"

#include "RenderSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

class RenderSetLookupsTest : public ::testing::Test, public RenderSetFixture
{
};

struct TokenMatchCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // 0 the measurement, 1 its first run, 2 its second run, 3 another measurement.
    int wanted;
    // Index of the second argument, with the same meaning as wanted. The order matters, as the
    // match is not symmetric.
    int other;
    bool matches;
};

class RenderSetLookupsMatchTest : public ::testing::TestWithParam<TokenMatchCase>, public RenderSetFixture
{
protected:
    // The order of the returned list is what the indices in TokenMatchCase refer to, so the two
    // must change together.
    QList<ZDataToken> Tokens()
    {
        FakeRunMeasurement* position =
            AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}, {"Run 2", 1}});
        FakeRunMeasurement* velocity = AddMeasurement(QStringLiteral("Velocity"), {{"Run 1", 1}});
        return {position->GetDataToken(), position->RunToken(position->runs[0].get()),
                position->RunToken(position->runs[1].get()), velocity->GetDataToken()};
    }
};

// A measurement token stands for all its runs; a run token only for itself.
// Both with the repository deciding and, once it is gone, by the ids alone.
TEST_P(RenderSetLookupsMatchTest, MeasurementTokenMatchesEveryRunAndRunTokenOnlyItself)
{
    const QList<ZDataToken> tokens = Tokens();
    const ZDataToken wanted = tokens.at(GetParam().wanted);
    const ZDataToken other = tokens.at(GetParam().other);

    EXPECT_EQ(ZRenderSetLookups::TokensMatch(wanted, other), GetParam().matches);
    // From here on the repository cannot answer, so the second call must reach the same result
    // from the ids in the tokens.
    ZDataRepository::DestroyInstance();
    EXPECT_EQ(ZRenderSetLookups::TokensMatch(wanted, other), GetParam().matches);
}

// The pair 0, 1 matches because the measurement covers its run, while 1, 0 does not: a run token
// does not cover its whole measurement. The pair 0, 3 sets one measurement against another,
// whatever the case name says about a run.
INSTANTIATE_TEST_SUITE_P(Tokens, RenderSetLookupsMatchTest,
                         ::testing::Values(TokenMatchCase{"MeasurementAndItsRun", 0, 1, true},
                                           TokenMatchCase{"MeasurementAndItself", 0, 0, true},
                                           TokenMatchCase{"RunAndItself", 1, 1, true},
                                           TokenMatchCase{"RunAndSiblingRun", 1, 2, false},
                                           TokenMatchCase{"RunAndItsMeasurement", 1, 0, false},
                                           TokenMatchCase{"OtherMeasurement", 3, 1, false},
                                           TokenMatchCase{"MeasurementAndOthersRun", 0, 3, false}),
                         [](const ::testing::TestParamInfo<TokenMatchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RenderSetLookupsTest, OnlyATokenWithASourceAndNoRunNamesAMeasurementOnly)
{
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});

    EXPECT_TRUE(ZRenderSetLookups::NamesMeasurementOnly(position->GetDataToken()));
    EXPECT_FALSE(ZRenderSetLookups::NamesMeasurementOnly(position->RunToken(position->runs[0].get())));
    // A default token has no run either, but it also lacks a source, so it names nothing.
    EXPECT_FALSE(ZRenderSetLookups::NamesMeasurementOnly(ZDataToken()));
}

TEST_F(RenderSetLookupsTest, NamesComeFromTheKnownSourceAndAreEmptyOtherwise)
{
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"Run 1", 1}});
    const ZDataToken run = position->RunToken(position->runs[0].get());

    EXPECT_EQ(ZRenderSetLookups::FindMeasurement(run), position);
    EXPECT_EQ(ZRenderSetLookups::MeasurementName(run), QStringLiteral("Position"));
    EXPECT_EQ(ZRenderSetLookups::MeasurementSecondName(run), QStringLiteral("Position short"));

    // Well formed, but its fresh source id belongs to no measurement in the repository.
    const ZDataToken unknown(QUuid::createUuid(), QUuid(), 1000, 0x200);
    EXPECT_EQ(ZRenderSetLookups::FindMeasurement(unknown), nullptr);
    EXPECT_TRUE(ZRenderSetLookups::MeasurementName(unknown).isEmpty());
    EXPECT_TRUE(ZRenderSetLookups::MeasurementSecondName(unknown).isEmpty());

    // Even a token that was found a moment ago gives null and an empty name without the
    // repository.
    ZDataRepository::DestroyInstance();
    EXPECT_EQ(ZRenderSetLookups::FindMeasurement(run), nullptr);
    EXPECT_TRUE(ZRenderSetLookups::MeasurementName(run).isEmpty());
}

TEST_F(RenderSetLookupsTest, RendererRunNameIsTheNameOfTheRunItDraws)
{
    plot->SetBehaviorWhenNewDataSetAdded(ZRenderSet::ShowAll);
    FakeRunMeasurement* position = AddMeasurement(QStringLiteral("Position"), {{"First", 1}, {"Second", 1}});
    set->AddDataTokenSimple(position->GetDataToken(), true);
    ASSERT_EQ(set->GetActiveRenderers().size(), 2);

    // With ShowAll each run has a renderer in run order, so index 1 is "Second".
    ZTwoDimensionDataRender* second = set->GetActiveRenderers().at(1);

    EXPECT_EQ(ZRenderSetLookups::RendererDataSetName(second), QStringLiteral("Second"));
    // A deleted run that can come back keeps its renderer, which then names no run.
    position->DeleteRun(position->runs[1].get(), true);
    // The three lists are joined because the test does not care which one keeps the renderer.
    // contains() compares addresses only, so the assertion can stop the test before a destroyed
    // renderer is read.
    const ZRenderSet::RendererList held =
        set->GetActiveRenderers() + set->GetSetAsideRenderers() + set->GetDeletedDataRenderers();
    ASSERT_TRUE(held.contains(second));
    EXPECT_TRUE(ZRenderSetLookups::RendererDataSetName(second).isEmpty());
}

TEST_F(RenderSetLookupsTest, ShownRunsAreTheSourcesRunsOfTheShownGroupsInOrder)
{
    // Of these runs, those with 1, 12 and 2 are listed and those with 4 and 8 are left out. The 12
    // stands before the 2 to show that the source's order is kept and nothing is sorted.
    FakeRunMeasurement* position =
        AddMeasurement(QStringLiteral("Position"),
                       {{"Recorded", 1}, {"Other", 4}, {"Spectrum", 8}, {"Snap", 12}, {"Typed", 2}});

    QStringList names;
    for (ZData::IDataInfo* run : ZRenderSetLookups::ListShownDataSets(*position)) {
        names.append(run->GetName());
        // The token built from measurement and run must carry that run's own id.
        EXPECT_EQ(ZRenderSetLookups::DataSetToken(*position, *run).GetDataSetID(), run->GetDataSetID());
    }
    EXPECT_EQ(names, (QStringList{"Recorded", "Snap", "Typed"}));
}

} // namespace
