// Loads one "DataSource" element of arbitrary text, with its sample and
// video files in the staging folder (see support/StagedInput.h), into the
// kind its "DataMeasSourceType" names (any other value picks one of the
// kinds): experimental constant, video source, user-entered, index, video
// analysis, snapshot and configurable columns. Each is used as the program
// would, saved, dropped with its files and loaded again from its save.
// Checks: no crash, no file outside the staging folder written or deleted,
// the counts and listings agree, and the reloaded kind holds what it saved.
#include "DataSources/Independent/ZIndexMeasurement.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "DataSources/UserColumns/ZConfigurableMeasurement.h"
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataSources/Video/ZVideoAnalysisMeasurement.h"
#include "DataSources/Video/ZVideoDataSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "support/StagedInput.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QSet>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

const int32_t kKinds[] = {ZExperimentalConstant::SourceType,       ZVideoDataSource::SourceType,
                          ZUserEnteredDataMeasurement::SourceType, ZIndexMeasurement::SourceType,
                          ZVideoAnalysisMeasurement::SourceType,   ZSnapshotMeasurement::SourceType,
                          ZConfigurableMeasurement::SourceType};

void RegisterKinds()
{
    static const bool registered = [] {
        ZExperimentalConstant::Register();
        ZVideoDataSource::Register();
        ZUserEnteredDataMeasurement::Register();
        ZIndexMeasurement::Register();
        ZVideoAnalysisMeasurement::Register();
        ZSnapshotMeasurement::Register();
        ZConfigurableMeasurement::Register();
        return true;
    }();
    (void)registered;
}

int32_t PickKind(const QDomElement& root)
{
    bool ok = false;
    const int32_t type = root.attribute(QStringLiteral("DataMeasSourceType")).toInt(&ok);
    for (int32_t kind : kKinds) {
        if (ok && kind == type)
            return kind;
    }
    const uint32_t index = ok ? uint32_t(type) : uint32_t(root.attribute(QStringLiteral("EUID")).size());
    return kKinds[index % (sizeof(kKinds) / sizeof(kKinds[0]))];
}

// Listings and counts of a column agree; no data set twice; reads stay in range.
void CheckMeasurement(ZData::IDataMeasurement& measurement)
{
    QList<QUuid> ids;
    measurement.GetDataSetIDs(ids, ZData::IDataMeasurement::AllDataSets);
    if (ids.size() != measurement.CountDataSets(ZData::IDataMeasurement::AllDataSets))
        std::abort();
    if (QSet<QUuid>(ids.begin(), ids.end()).size() != ids.size())
        std::abort();
    for (const QUuid& id : ids) {
        ZData::IDataRead* read = measurement.GetDataRead(id);
        if (!read)
            std::abort();
        const uint32_t count = read->GetDataCount();
        ZStringValue text;
        if (count > 0)
            read->GetStringAtIndex(count - 1, text);
        if (read->GetStringAtIndex(count, text) == ZData::DataError::NoError)
            std::abort();
    }
    measurement.GetSourceState();
}

// What a reloaded source must hold again: data sets or file sets, or the value.
struct Held
{
    int sets = 0;
    double value = 0.0;
    int state = 0;
};

Held Use(ZData::IDataSource& source)
{
    Held held;
    if (auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(&source)) {
        CheckMeasurement(*measurement);
        held.sets = measurement->CountDataSets(ZData::IDataMeasurement::AllDataSets);
    }
    if (auto* user = dynamic_cast<ZUserEnteredDataMeasurement*>(&source)) {
        held.state = user->GetSourceState();
        QUuid id;
        if (user->AddDataSet(id, QStringLiteral("%1")) && user->GetDataEdit(id))
            user->GetDataEdit(id)->AppendData(ZDataValue(0.0), ZStringValue(QStringLiteral("1,5")));
        user->DeleteUserDataSet(id, false);
        if (user->CountDataSets(ZData::IDataMeasurement::AllDataSets) != held.sets)
            std::abort();
    }
    if (auto* constant = dynamic_cast<ZExperimentalConstant*>(&source)) {
        ZDataValue value;
        constant->GetValue(value);
        held.value = value.GetRawValue();
        constant->GetValueInUnit(value, 0x0501);
        constant->GetDataSymbol();
    }
    if (auto* video = dynamic_cast<ZVideoDataSource*>(&source)) {
        QList<QUuid> ids;
        video->GetFileSetIDs(ids, 13);
        if (ids.size() != video->GetFileSetCount())
            std::abort();
        QString path;
        video->GetFileSetFileName(ZVideoDataSource::LatestFileSetID, path);
        held.sets = video->GetFileSetCount();
    }
    return held;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::OutsideCheck outside;
    QDomDocument document;
    if (!FuzzSupport::StageAndParse(data, size, document))
        return 0;
    RegisterKinds();
    const QDomElement root = document.documentElement();
    const int32_t kind = PickKind(root);

    std::unique_ptr<ZData::IDataSource> source = ZDataSourceFactory::CreateSource(kind, QUuid(), {}, true);
    if (!source)
        std::abort();
    source->Load(root);
    const Held first = Use(*source);

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("DataSource"));
    saved.appendChild(element);
    source->Save(element);

    // Dropped with its files, then opened again from its save as a document is.
    FuzzSupport::ScratchStaging& staging = FuzzSupport::ProcessStaging();
    const FuzzSupport::StagedInput files = staging.Capture();
    source.reset();
    staging.Refill(files);

    std::unique_ptr<ZData::IDataSource> reloaded = ZDataSourceFactory::CreateSource(kind, QUuid(), {}, true);
    reloaded->Load(element);
    const Held second = Use(*reloaded);
    if (second.sets != first.sets)
        std::abort();
    if (std::memcmp(&second.value, &first.value, sizeof(double)) != 0 &&
        !(std::isnan(first.value) && std::isnan(second.value)))
        std::abort();
    return 0;
}
