// Loads a measurement from arbitrary "DataSource" element text, with its
// "DataSet" children and their sample files in the staging "data" folder (see
// support/StagedInput.h), into a measurement of the real source and
// measurement bases, and uses it as the program would: listings and counts,
// the latest data set per group, colours, a deferred deletion of everything
// with the flush, and a save that loads again. Checks: no crash, the counts
// and listings agree, no two data sets share an id, the reserved data set is
// never taken from a document, and the saved measurement loads back with the
// data sets it saved.
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZDataCodes.h"
#include "framework/base/CrossPlatform/DataSources/TestKinds.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Check(TestMeasurementKind& measurement)
{
    const QList<QUuid> ids = measurement.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets);
    if (ids.size() != measurement.CountDataSets(ZData::IDataMeasurement::AllDataSets))
        std::abort();
    if (QSet<QUuid>(ids.begin(), ids.end()).size() != ids.size() || ids.contains(ZData::ReservedDataSetID))
        std::abort();
    for (const QUuid& id : ids) {
        ZDataSet* dataSet = measurement.GetDataSet(id);
        if (!dataSet)
            std::abort();
        measurement.GetLatestDataSetID(dataSet->GetDataGroup());
        dataSet->GetDataCount();
    }
    QList<ZData::IDataInfo*> listed;
    measurement.GetDataSets(listed, ZData::IDataMeasurement::OrdinaryDataSets);
    if (listed.size() != ids.size())
        std::abort();
    QList<int32_t> runs;
    measurement.GetRunNumbers(runs, 0x1009);
    measurement.HasAnyData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outside;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    const QDomElement root = document.documentElement();

    auto measurement = std::make_unique<TestMeasurementKind>();
    measurement->Load(root);
    Check(*measurement);
    measurement->ApplyPreferredColor(0xFF102030u);
    measurement->SetUsePreferredColor(false);

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataSource"));
    saved.appendChild(element);
    measurement->Save(element);
    const int savedCount = element.elementsByTagName(QStringLiteral("DataSet")).count();

    // Deleted with its events deferred, then opened again from its save as a
    // document is: the files packed, the measurement gone with its own, the
    // files unpacked.
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const FuzzSupport::StagedInput files = staging.Capture();
    measurement->DeferDataSetEvents();
    measurement->DeleteAllDataSets();
    measurement->FlushDataSetEvents();
    if (measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets) != 0)
        std::abort();
    measurement.reset();
    staging.Refill(files);

    TestMeasurementKind reloaded;
    reloaded.Load(element);
    Check(reloaded);
    if (reloaded.CountDataSets(ZData::IDataMeasurement::AllDataSets) != savedCount)
        std::abort();
    return 0;
}
