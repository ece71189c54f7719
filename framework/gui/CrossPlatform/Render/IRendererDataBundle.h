#pragma once

class ZDataStatsResult;
class ZDataToken;

namespace ZData {
class IDataBundle;
}

// The side of a two-dimensional data bundle (input 0 the independent data,
// input 1 the dependent data) that renderers, their input definitions and
// the renderer aggregator use. The bundle library implements it; tests use
// a fake. Its events (deleted, statistics, nearest point found) are raised
// on GetBundleEvents(), on the GUI thread, whatever thread computed them.
class IRendererDataBundle
{
public:
    virtual ~IRendererDataBundle() = default;

    virtual ZData::IDataBundle& GetBundleEvents() = 0;
    // The input's token; a token naming only a measurement is replaced by
    // the token of the data set the input reads now. The default token for
    // an input that does not exist.
    virtual ZDataToken GetResolvedInputToken(int input) const = 0;
    // The input's current statistics; when they are not computed yet the
    // result is not complete and the statistics event follows later.
    virtual ZDataStatsResult GetInputStatistics(int input) const = 0;
    // Starts a search for the point nearest to (x, y), distances weighted per
    // axis; the answer comes as the nearest-point event, at once or later.
    virtual void FindNearestPoint(double independentValue, double dependentValue, double independentWeight,
                                  double dependentWeight, int flags) = 0;
};
