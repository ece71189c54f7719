/*
 * Recording and set-up helpers for tests of the two-dimensional data renderer aggregator. A test
 * makes a RecordingAggregatorOwner and hands it to a RendererFleet, whose aggregator registers
 * with it and then has it as its user too. Renderers added to the fleet report through that
 * aggregator, and the reports end up in the owner's vectors in order of arrival. Answers that come
 * through the event loop need DeliverLaterAnswers before the vectors are read.
 */
#pragma once

#include "Render/Contracts/ITwoDimensionDataRenderAggregatorOwner.h"
#include "Render/Contracts/ITwoDimensionDataRenderAggregatorUser.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "Render/TwoDimension/ZTwoDimensionDataRenderAggregator.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QCoreApplication>
#include <QList>
#include <memory>
#include <vector>

// Stands in for the plot-level aggregator: registers the renderer aggregator
// with itself as user and records every report.
class RecordingAggregatorOwner : public ITwoDimensionDataRenderAggregatorOwner,
                                 public ITwoDimensionDataRenderAggregatorUser
{
public:
    struct Ranges
    {
        QList<ZPhysicalQuantity> independent;
        QList<ZPhysicalQuantity> dependent;
        int code;
    };
    struct Nearest
    {
        ZTwoDimensionDataRender* renderer;
        ZData::ZFindNearestPointEventArgs answer;
        int distance;
    };

    void RegisterRendererAggregator(ZTwoDimensionDataRenderAggregator* aggregator) override
    {
        // Becoming the user is what routes later reports back to this object; without it both
        // vectors would stay empty.
        aggregator->SetUser(this);
        ++registrations;
    }
    void UnregisterRendererAggregator(ZTwoDimensionDataRenderAggregator*) override { ++unregistrations; }
    void OnNearestPointFound(ZTwoDimensionDataRender* renderer,
                             const ZData::ZFindNearestPointEventArgs& answer, int distance) override
    {
        nearest.push_back({renderer, answer, distance});
    }
    void OnDataRangesFound(const QList<ZPhysicalQuantity>& independent,
                           const QList<ZPhysicalQuantity>& dependent, int code) override
    {
        ranges.push_back({independent, dependent, code});
    }

    int registrations = 0;
    int unregistrations = 0;
    std::vector<Ranges> ranges;
    std::vector<Nearest> nearest;
};

// A render set's worth of renderers over fake bundles, all under one
// renderer aggregator. Renderers are deleted before the aggregator, as the
// render set does.
struct RendererFleet
{
    explicit RendererFleet(ITwoDimensionDataRenderAggregatorOwner* owner)
        : aggregator(std::make_unique<ZTwoDimensionDataRenderAggregator>(owner, nullptr))
    {
    }
    ~RendererFleet()
    {
        // A renderer is built with a raw pointer to its bundle, so the renderers go before the
        // bundles. The aggregator is a member and is destroyed after this body.
        renderers.clear();
        bundles.clear();
    }

    // A shown renderer over a new bundle with the given ranges.
    ZTwoDimensionDataRender* Add(double xMin, double xMax, double yMin, double yMax)
    {
        bundles.push_back(std::make_unique<FakeRendererDataBundle>());
        // The vector holds pointers, so this reference and the renderer's pointer stay valid when
        // the vector grows.
        FakeRendererDataBundle& bundle = *bundles.back();
        // Index 0 takes the x range and index 1 the y range.
        bundle.SetRange(0, xMin, xMax);
        bundle.SetRange(1, yMin, yMax);
        renderers.push_back(std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, nullptr,
                                                                      nullptr, aggregator.get()));
        return renderers.back().get();
    }
    FakeRendererDataBundle& Bundle(int index) { return *bundles[size_t(index)]; }

    std::unique_ptr<ZTwoDimensionDataRenderAggregator> aggregator;
    std::vector<std::unique_ptr<FakeRendererDataBundle>> bundles;
    std::vector<std::unique_ptr<ZTwoDimensionDataRender>> renderers;
};

inline double Value(const QList<ZPhysicalQuantity>& list, int index)
{
    return list.at(index).ToDouble();
}

// Lets the answers given "later" arrive.
inline void DeliverLaterAnswers()
{
    // There is no waiting here: an event not yet due when the three passes end is left for a later
    // turn.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
