// Loads a renderer's element of arbitrary text through the renderer's view of
// a two-input bundle (ZRendererBundleAdapter::LoadBundle) over the repository
// of the bundle fuzz targets (support/BundleRepository.h), reads it as a
// renderer paints it, saves it through the view and loads the save into a
// second view, then deletes the bundle under the view. Checks: no crash or
// leak; the points the view counts can be read, the block read and the split
// read agree value for value; the second view reads the same sources, points
// and error options as the first; and a view whose bundle is gone answers as
// an empty one.
#include "DataAdapters/ZDataAdapter.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/ZDataBundle2D.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Render/TwoDimension/ZRendererBundleAdapter.h"
#include "support/BundleRepository.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

struct Reading
{
    QUuid sources[2];
    uint32_t count = 0;
    std::vector<double> xs, ys;
    std::vector<uint32_t> xFlags, yFlags;
    int errorModes[2] = {0, 0};
    double errorValues[2][2] = {{0, 0}, {0, 0}};
    bool showErrors[2] = {false, false};
};

// What a renderer reads of its bundle when it paints it.
Reading Read(ZRendererBundleAdapter& view)
{
    Reading reading;
    view.AreAllInputsValid();
    view.IsReceivingData();
    view.IsSourceActive();
    view.HasConstantIndependentStep();
    view.GetIndependentStep();
    reading.count = view.GetPointCount();
    // Capped so that a hostile count does not make the input huge to read.
    const uint32_t count = std::min<uint32_t>(reading.count, 4096);
    QVector<ZDataValue> independent;
    QVector<ZDataValue> dependent;
    const uint32_t read = view.ReadPoints(0, count, independent, dependent);
    Check(read <= count && uint32_t(independent.size()) == read && uint32_t(dependent.size()) == read);
    reading.xs.resize(count + 1);
    reading.ys.resize(count + 1);
    reading.xFlags.resize(count + 1);
    reading.yFlags.resize(count + 1);
    const uint32_t split = view.ReadSplitPoints(0, count, reading.xs.data(), reading.xFlags.data(),
                                                reading.ys.data(), reading.yFlags.data());
    Check(split == read);
    for (uint32_t i = 0; i < read; ++i) {
        Check(SameValue(reading.xs[i], independent[int(i)].GetRawValue()) &&
              reading.xFlags[i] == independent[int(i)].GetFlags());
        Check(SameValue(reading.ys[i], dependent[int(i)].GetRawValue()) &&
              reading.yFlags[i] == dependent[int(i)].GetFlags());
        ZDataValue x;
        ZDataValue y;
        if (view.ReadPoint(i, x, y))
            Check(SameValue(x.GetRawValue(), reading.xs[i]) && SameValue(y.GetRawValue(), reading.ys[i]));
    }
    reading.xs.resize(read);
    reading.ys.resize(read);
    reading.xFlags.resize(read);
    reading.yFlags.resize(read);
    for (int input = 0; input < 2; ++input) {
        if (ZData::IDataSource* source = view.GetInputDataSource(input))
            reading.sources[input] = source->GetEUID();
        view.GetResolvedInputToken(input);
        reading.errorModes[input] = view.GetErrorMode(input);
        reading.showErrors[input] = view.GetShowUncertainty(input);
        for (int which = 0; which < 2; ++which) {
            reading.errorValues[input][which] = view.GetErrorValue(input, which);
            Check(std::isfinite(reading.errorValues[input][which]));
            view.GetErrorToken(input, which);
        }
        for (uint32_t i = 0; i < std::min<uint32_t>(read, 3); ++i) {
            const double below = view.GetUncertainty(input, i, 0);
            const double above = view.GetUncertainty(input, i, 1);
            Check(std::isfinite(below) && below >= 0.0 && std::isfinite(above) && above >= 0.0);
        }
        double start = 0.0;
        double end = 0.0;
        view.GetSelectionRange(input, start, end);
        view.HasSelections(input);
        Check(std::isfinite(view.GetInputOffset(input)));
        view.GetInputNumberFormatter(input);
        ZDataAdapterDescriptor descriptor;
        for (int type : {1003, 1007, 1010})
            view.GetAdapterDescriptor(input, type, descriptor);
    }
    return reading;
}

void Same(const Reading& a, const Reading& b)
{
    Check(a.count == b.count && a.xs.size() == b.xs.size());
    for (size_t i = 0; i < a.xs.size(); ++i)
        Check(SameValue(a.xs[i], b.xs[i]) && SameValue(a.ys[i], b.ys[i]) && a.xFlags[i] == b.xFlags[i] &&
              a.yFlags[i] == b.yFlags[i]);
    for (int input = 0; input < 2; ++input) {
        Check(a.sources[input] == b.sources[input] && a.errorModes[input] == b.errorModes[input] &&
              a.showErrors[input] == b.showErrors[input]);
        for (int which = 0; which < 2; ++which)
            Check(SameValue(a.errorValues[input][which], b.errorValues[input][which]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::BundleRepository();
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    auto bundle = std::make_unique<ZDataBundle2D>(nullptr);
    ZRendererBundleAdapter view(bundle.get());
    view.LoadBundle(document.documentElement());
    const Reading first = Read(view);

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("ZTwoDimensionDataRender"));
    saved.appendChild(element);
    view.SaveBundle(element);
    {
        ZDataBundle2D second(nullptr);
        ZRendererBundleAdapter again(&second);
        again.LoadBundle(element);
        Same(first, Read(again));
    }

    // The view outlives its bundle: it forgets it and reads nothing.
    bundle.reset();
    Check(view.GetBundle() == nullptr && view.GetPointCount() == 0 && !view.GetInputDataSource(0));
    view.GetBundleEvents();
    view.LoadBundle(document.documentElement());
    return 0;
}
