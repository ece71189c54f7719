// Loads arbitrary documents into a started repository and checks what it
// promises: no crash, at most one live source per EUID, the built-in columns
// kept, and a second save of the loaded repository that loads again. Every
// source kind is a stand-in that keeps its runs as real data sets (see
// support/StandInSources.h), whose sample files come with the input, in a
// staging folder that may hold links to a folder outside it (see
// support/StagedInput.h): no file outside is read, written or deleted.
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "support/StagedInput.h"
#include "support/StandInSources.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QSet>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void CheckUniqueLiveEuids(const ZDataRepository& repository)
{
    QSet<QUuid> live;
    for (int i = 0; i < repository.GetSourceCount(); ++i) {
        const ZData::IDataSource* source = repository.GetSourceAt(i);
        if (ZDataSourceKinds::IsDeleted(*source))
            continue;
        if (live.contains(source->GetEUID()))
            std::abort();
        live.insert(source->GetEUID());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZDataRepository& repository = FuzzSupport::StandInRepository();
    FuzzSupport::StagedInput input;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document, &input))
        return 0;
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    repository.Load(document.documentElement());
    CheckUniqueLiveEuids(repository);
    if (!repository.GetMasterTimeMeasurement() || !repository.GetIndexMeasurement())
        std::abort();

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataRepository"));
    saved.appendChild(element);
    repository.Save(element);
    // The sources the reset destroys take their sample files with them: the
    // staging folder is laid out again for the second load.
    repository.ResetForNewExperiment();
    staging.Refill(input);
    repository.Load(element);
    CheckUniqueLiveEuids(repository);
    repository.ResetForNewExperiment();
    staging.CheckOutsideUntouched();
    return 0;
}
