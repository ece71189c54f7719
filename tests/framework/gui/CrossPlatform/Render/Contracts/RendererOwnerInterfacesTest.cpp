/*
 * Tests two small contracts of the renderer code. The first test counts the reports of one
 * renderer while it is moved from one owner to another, so a report sent to the wrong owner shows
 * up as a wrong total. The second collects the texts of the render set provider in one list and
 * checks their prefix, their distinctness and the placeholder order of one of them. The three
 * queries that CountingOwner does not override keep the interface's own answers, which the first
 * test reads.
 */
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/RenderSets/ZRenderSetUITextProvider.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// An owner that only counts what it hears and keeps the interface's defaults.
class CountingOwner : public ITwoDimensionDataRendererOwner
{
public:
    void RendererCreated(ZTwoDimensionDataRender*) override { ++heard; }
    // Counts the call and answers true in one expression, since the counter is at least 1 after
    // the increment.
    bool RendererDataSetDeleted(ZTwoDimensionDataRender*) override { return ++heard > 0; }
    void RendererDataSetUndeleted(ZTwoDimensionDataRender*) override { ++heard; }
    void RendererNotice(ZTwoDimensionDataRender*, int) override { ++heard; }
    void RendererCurveFitRequest(ZTwoDimensionDataRender*, int, int, int) override { ++heard; }
    void RendererActiveChanged(ZTwoDimensionDataRender*, bool) override { ++heard; }
    void RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override { ++heard; }
    void RendererSourceTypeChanged(ZTwoDimensionDataRender*, int, const ZDataToken&, int,
                                   const ZDataToken&) override
    {
        ++heard;
    }
    bool ReleaseRenderer(ZTwoDimensionDataRender*, const ZDataToken&) override { return ++heard > 0; }
    void RendererDataSetRenamed(ZTwoDimensionDataRender*, const ZDataToken&) override { ++heard; }
    void RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override { ++heard; }
    void RendererCurveFitsChanged(ZTwoDimensionDataRender*, ZCurveFitDisplayItem*, bool) override { ++heard; }
    int heard = 0;
};

} // namespace

TEST(RendererOwnerInterfacesTest, DefaultsAndAMovedRendererReportsOnlyToItsNewOwner)
{
    CountingOwner first;
    EXPECT_EQ(first.CountShownRenderers(), 0);
    EXPECT_TRUE(first.AreCurveFitsShown());
    EXPECT_EQ(first.GetOwnerId(), 0);

    FakeRendererDataBundle bundle;
    CountingOwner second;
    {
        // The inner scope destroys the renderer before the totals are read, so its release is
        // counted. The owners and the bundle are declared outside and outlive it.
        ZTwoDimensionDataRender renderer(nullptr, &bundle, &first, nullptr, nullptr, nullptr);
        // Construction alone makes one report to the owner passed in.
        EXPECT_EQ(first.heard, 1);
        // The move itself is silent: second ends at 4, which the steps below and the destruction
        // account for, and first stays at 1.
        renderer.SetRendererOwner(&second);
        renderer.SetShowRenderer(false);
        renderer.SetLockRenderer(true);
        renderer.active = false;
        // Setting the field is not the report; this call passes the new state on.
        renderer.ApplyActive();
    }
    EXPECT_EQ(first.heard, 1);
    // Hidden, locked, inactive and released.
    EXPECT_EQ(second.heard, 4);
}

TEST(RendererOwnerInterfacesTest, RenderSetTextsAreFixedAndDistinct)
{
    ZRenderSetUITextProvider texts;
    const QStringList all{texts.UnknownDependentAxisText(),
                          texts.UnknownIndependentAxisText(),
                          texts.DependentAxisNotAvailableText(),
                          texts.IndependentAxisNotAvailableText(),
                          texts.PlotAreaNotAvailableText(),
                          texts.AdjustScalesToFitDataCommandText(),
                          texts.UnknownDataSourceText(),
                          texts.RenderSetCreationText(),
                          texts.RenderSetDeletionText(),
                          texts.ChangeDependentAxisText(),
                          texts.ChangeDependentQuickCalcText(),
                          texts.AddQuickCalcText(),
                          texts.RemoveQuickCalcText(),
                          texts.ChangeDependentAxisWithCountText(),
                          texts.ChangeIndependentAxisText(),
                          texts.ChangeIndependentAxisWithCountText(),
                          texts.GraphModeDoNotAddNewDataSetsText(),
                          texts.GraphModeShowLatestDataSetOnlyText(),
                          texts.GraphModeShowAllDataSetsText(),
                          texts.AddingDataSetOnlyText(),
                          texts.AddingDataForMeasurementText(),
                          texts.AddingMeasurementText(),
                          texts.RemovingDataSetOnlyText(),
                          texts.RemovingDataForMeasurementText(),
                          texts.RemovingMeasurementText(),
                          texts.ChangeDependentUnitText(),
                          texts.UnknownDataSourceText2(),
                          texts.EmptyText()};
    ASSERT_EQ(all.size(), 28);
    // The loop stops before index 27, the empty text, which has no prefix.
    for (int i = 0; i < 27; ++i)
        EXPECT_TRUE(all[i].startsWith(QStringLiteral("ZRS "))) << i;
    EXPECT_TRUE(texts.EmptyText().isEmpty());
    // These two are equal by design, so the 28 entries make 27 different strings, with the empty
    // one counted among them.
    EXPECT_EQ(texts.UnknownDataSourceText(), texts.UnknownDataSourceText2());
    // Apart from the repeated unknown-source text, every text is its own.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 27);
    // Each arg() call fills the lowest-numbered placeholder left, so the old axis, the count and
    // the new axis must be given in this order.
    EXPECT_EQ(
        texts.ChangeDependentAxisWithCountText().arg(QStringLiteral("A")).arg(12).arg(QStringLiteral("B")),
        QStringLiteral("ZRS Change Dependent Axis from 'A' (Showing 12 Data Sets) to 'B'"));
}
