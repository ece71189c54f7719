// Loads the two sample stores of a saved segment from arbitrary document text
// and arbitrary sample files in the staging "data" folder (see
// support/StagedInput.h), through the segment's own loader, and uses them as a
// data set would: reads, searches, exclusion marks, an append that grows the
// loaded file, and a save that loads again. Checks: no crash, block reads
// deliver what the store counts, an append adds one sample, and a reload of
// the saved stores counts the same samples.
#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QList>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Exercise(IDataStorage& store)
{
    const uint32_t count = store.GetCount();
    uint32_t wanted = count;
    QVector<ZDataValue> values;
    if (store.GetValues(0, wanted, values) == ZData::DataError::NoError && count != 0 && wanted != count)
        std::abort();
    wanted = count;
    QVector<ZStringValue> strings;
    store.GetStringValues(0, wanted, strings);
    ZDataValue value;
    ZStringValue text;
    if (count != 0) {
        store.GetValue(count - 1, value);
        store.GetStringValue(count / 2, text);
        store.FindValue(value);
        store.FindValueAnywhere(value);
        store.FindString(text);
        store.FindIndex(value, true, false);
        bool found = false;
        store.FindInsertIndex(value, found);
    }
    store.IsStrictlyIncreasing();
    store.HasExcludedValues();
    store.HasIncludedValuesIn(0, count);
    QVector<AttributeRangeChange> changes;
    store.ExcludeRange(count / 3, 2, changes);
    store.IncludeRange(count / 3, 1, changes);
    uint32_t first = 0;
    uint32_t last = 0;
    store.AcceptProvisionalValues(first, last);

    const uint32_t before = store.GetCount();
    const ZData::DataError appended = store.IsStringStorage()
                                          ? store.AppendStringValue(ZStringValue(QStringLiteral("added")))
                                          : store.AppendValue(ZDataValue(1.0e6));
    if (appended == ZData::DataError::NoError && !store.IsCalculated() && store.GetCount() != before + 1)
        std::abort();
    std::unique_ptr<IDataStorage> clone(store.Clone());
    if (store.GetCount() > 0)
        store.DeleteValue(0);
}

uint32_t Count(const IDataStorage* store)
{
    return store ? store->GetCount() : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outside;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;

    auto segment = std::make_unique<ZDataSegment>();
    if (!segment->LoadStores(document.documentElement()))
        return 0;
    for (IDataStorage* store : {segment->GetDependentStorage(), segment->GetIndependentStorage()}) {
        if (store)
            Exercise(*store);
    }

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataSegmentElement"));
    saved.appendChild(element);
    segment->Save(element);
    const uint32_t dependent = Count(segment->GetDependentStorage());
    const uint32_t independent = Count(segment->GetIndependentStorage());
    // Saved and opened again as a document is: the files packed, the stores
    // gone with their own, the files unpacked.
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const FuzzSupport::StagedInput files = staging.Capture();
    segment.reset();
    staging.Refill(files);
    ZDataSegment reloaded;
    if (!reloaded.LoadStores(element))
        return 0;
    if (Count(reloaded.GetDependentStorage()) != dependent ||
        Count(reloaded.GetIndependentStorage()) != independent)
        std::abort();
    return 0;
}
