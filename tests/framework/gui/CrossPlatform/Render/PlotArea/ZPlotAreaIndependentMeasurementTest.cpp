/*
 * Drives the helper that changes a plot's independent measurement, adapter and unit directly
 * instead of through the plot, and judges it by counted undo steps, by the plot's measurement name
 * and by the calls the owner records. Steps are compared with a figure taken after the setup, so
 * just the requests under test matter. A request that names the plot's own independent axis adds
 * one step, while a null or dependent axis adds none.
 */
#include "RenderTestSupport.h"

#include "Render/PlotArea/ZPlotAreaIndependentMeasurement.h"

#include "DataAdapters/ZDataAdapterDescriptor.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotAreaIndependentMeasurementCollaborator, OnlyTheIndependentAxisRequestsAMeasurementChange)
{
    UndoStackOn undo;
    TestPlotArea plot(nullptr);
    ZLinearAxis* dependent = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZPlotAreaIndependentMeasurement measurement(plot);
    const int before = undo.Steps();
    const ZDataToken token(QUuid::createUuid(), QUuid(), 1001, 0x200);
    measurement.RequestChange(nullptr, token, ZDataToken());
    measurement.RequestChange(dependent, token, ZDataToken());
    EXPECT_EQ(undo.Steps(), before);
    measurement.RequestChange(plot.GetIndependentAxis(), token, ZDataToken());
    EXPECT_EQ(undo.Steps(), before + 1);
}

TEST(PlotAreaIndependentMeasurementCollaborator, AnAdapterOrUnitChangeOfThePlotIsOneUndoStep)
{
    UndoStackOn undo;
    TestPlotArea plot(nullptr);
    ZLinearAxis* dependent = plot.AddAxis(ZAxisUsage::LeftDependent, 30);
    ZPlotAreaIndependentMeasurement measurement(plot);
    const int before = undo.Steps();
    measurement.RequestAdapterChange(nullptr, ZDataAdapterDescriptor());
    measurement.RequestAdapterChange(dependent, ZDataAdapterDescriptor());
    EXPECT_EQ(undo.Steps(), before) << "a dependent axis without a render set asks nobody";
    measurement.RequestAdapterChange(plot.GetIndependentAxis(), ZDataAdapterDescriptor());
    EXPECT_EQ(undo.Steps(), before + 1);
    // No axis is passed here, so the unit change goes to the plot itself and adds a step of its
    // own, giving before + 2.
    measurement.RequestUnitChange(3);
    EXPECT_EQ(undo.Steps(), before + 2);
}

TEST(PlotAreaIndependentMeasurementCollaborator,
     WithoutABundleTheTokenIsTheDefaultAndAnUnknownSourceHasNoName)
{
    RecordingPlotAreaOwner owner;
    TestPlotArea plot(&owner);
    ZPlotAreaIndependentMeasurement measurement(plot);
    ASSERT_EQ(plot.GetIndependentAxis()->GetDataBundle(), nullptr);
    EXPECT_EQ(measurement.GetToken(), ZDataToken::DefaultToken());
    plot.SetIndependentMeasurementName(QStringLiteral("Time"));
    // Clearing here drops the calls recorded during construction and naming, so the list compared
    // below holds just what Set causes: a single 55.
    owner.operations.clear();
    measurement.Set(ZDataToken(QUuid::createUuid(), QUuid(), 1001, 0x200));
    EXPECT_EQ(plot.GetIndependentMeasurementName(), QString());
    EXPECT_EQ(owner.operations, QList<int>{55});
}

} // namespace
