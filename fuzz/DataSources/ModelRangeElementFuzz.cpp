// Loads arbitrary "DataSource" element text into a model range, an immediate
// calculation and an evaluation store, as a document's sources are read,
// then saves each and loads the save again. Checks: no crash; a model range
// keeps at most its one model data set, whose index store counts as many
// positions as its range has values, and a reloaded save keeps that data
// set's id and run number; an immediate calculation's value survives the
// round trip; an evaluation store's tolerance survives it and its count
// stays 0.
#include "DataSources/Calculated/ZEvaluationCache.h"
#include "DataSources/Calculated/ZImmediateCalculation.h"
#include "DataSources/Calculated/ZModelRangeMeasurement.h"
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/IDataStorage.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

QDomElement SaveOf(ISavable& source, QDomDocument& document)
{
    QDomElement element = document.createElement(QStringLiteral("DataSource"));
    document.appendChild(element);
    source.Save(element);
    return element;
}

void CheckModelRange(ZModelRangeMeasurement& range)
{
    if (range.CountDataSets(ZData::IDataMeasurement::AllDataSets) > 1)
        std::abort();
    ZDataSet* model = range.GetDataSet(range.GetModelDataSetId());
    if (!model)
        return;
    const ZDataSegment* segment = model->GetReceivingSegment();
    if (!segment ||
        segment->GetIndependentStorage()->GetCount() != segment->GetDependentStorage()->GetCount())
        std::abort();
}

bool SameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    const QDomElement root = document.documentElement();

    ZModelRangeMeasurement range;
    range.Load(root);
    CheckModelRange(range);
    QDomDocument rangeDocument;
    const QDomElement rangeSaved = SaveOf(range, rangeDocument);
    ZModelRangeMeasurement reloaded;
    reloaded.Load(rangeSaved);
    CheckModelRange(reloaded);
    if (range.GetDataSet(range.GetModelDataSetId()) &&
        (reloaded.GetModelDataSetId() != range.GetModelDataSetId() ||
         reloaded.GetRunNumber() != range.GetRunNumber()))
        std::abort();
    reloaded.SetRangeBySteps(0.0, 1.0, 3);
    CheckModelRange(reloaded);

    ZImmediateCalculation immediate;
    immediate.Load(root);
    QDomDocument immediateDocument;
    ZImmediateCalculation immediateReloaded;
    immediateReloaded.Load(SaveOf(immediate, immediateDocument));
    ZDataValue before, after;
    immediate.GetValue(before);
    immediateReloaded.GetValue(after);
    if (!SameDouble(before.ToDouble(), after.ToDouble()))
        std::abort();

    ZEvaluationCache cache(nullptr);
    cache.Load(root);
    QDomDocument cacheDocument;
    ZEvaluationCache cacheReloaded(nullptr);
    cacheReloaded.Load(SaveOf(cache, cacheDocument));
    if (!SameDouble(cache.GetEpsilon(), cacheReloaded.GetEpsilon()) || cacheReloaded.GetCount() != 0)
        std::abort();
    return 0;
}
