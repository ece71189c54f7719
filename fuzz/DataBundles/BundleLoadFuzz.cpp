// Loads a bundle element of arbitrary text into a one-input bundle over a
// repository that holds a sensor column with two runs and an error column
// (EUIDs {00000000-0000-0000-0000-00000000000a} .. 0b, runs ...0a1, ...0a2,
// ...0b1), then uses the bundle as a meter would, saves it and loads the
// save into a second bundle. Checks: no crash or leak, modes within their
// ranges, the value count and last value readable, and the second bundle
// reads the same binding, modes and last value as the first.
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZDataInput.h"
#include "support/BundleRepository.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cmath>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

struct Seen
{
    QUuid source;
    QUuid dataSet;
    uint32_t alignment = 0;
    int tracking = 0;
    uint32_t count = 0;
    double last = 0.0;
};

Seen Use(ZDataBundle1D& bundle)
{
    Seen seen;
    ZDataInput* input = bundle.GetDataInput(0);
    if (!input || bundle.GetAlignmentMode() > 3 || bundle.GetGenericTokenMode() < 0 ||
        bundle.GetGenericTokenMode() > 7 || bundle.GetBurstMode() < 0 || bundle.GetBurstMode() > 2 ||
        bundle.GetAllInputTrackingMode() < 0 || bundle.GetAllInputTrackingMode() > 3 || bundle.IsLoading())
        std::abort();
    seen.source = input->GetDataSource() ? input->GetDataSource()->GetEUID() : QUuid();
    seen.dataSet = input->GetDataSet() ? input->GetDataSet()->GetDataSetID() : QUuid();
    seen.alignment = bundle.GetAlignmentMode();
    seen.tracking = input->GetTrackingMode();
    seen.count = bundle.GetValueCount();
    ZDataValue value;
    if (seen.count > 0 && bundle.ReadLastValueAt(value) == ZData::DataError::NoError)
        seen.last = value.GetRawValue();
    uint32_t count = 3;
    QVector<ZDataValue> values;
    if (bundle.ReadValueRange(seen.count, count, values) == ZData::DataError::NoError)
        std::abort();
    ZStringValue text;
    bundle.ReadLastValue(text);
    for (int which = 0; which < 2; ++which)
        input->GetErrorAt(0, which);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZDataRepository& repository = FuzzSupport::BundleRepository();
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    ZDataBundle1D first(nullptr);
    first.Load(document.documentElement());
    const Seen before = Use(first);

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("Bundle"));
    saved.appendChild(element);
    first.Save(element);
    ZDataBundle1D second(nullptr);
    second.Load(element);
    const Seen after = Use(second);
    if (before.source != after.source || before.dataSet != after.dataSet ||
        before.alignment != after.alignment || before.tracking != after.tracking ||
        before.count != after.count ||
        !(before.last == after.last || (std::isnan(before.last) && std::isnan(after.last))))
        std::abort();
    (void)repository;
    return 0;
}
