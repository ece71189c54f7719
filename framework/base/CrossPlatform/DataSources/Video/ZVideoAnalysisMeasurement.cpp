/*
 * Makes a data set for a run on request and keeps the column's own settings in the XML element
 * next to those the base class saves. CreateRunDataSet checks the run against the run parameters,
 * builds one storage for the values and one for the independent variable, and hands the finished
 * data set to the base class. A data set bears the id of its run, so the one id finds the run, its
 * data set and a preview waiting for it.
 */
#include "DataSources/Video/ZVideoAnalysisMeasurement.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <cmath>

ZVideoAnalysisMeasurement::ZVideoAnalysisMeasurement() : ZDataMeasurementWithInterface(QUuid()) {}

ZVideoAnalysisMeasurement::ZVideoAnalysisMeasurement(const QUuid& euid, int32_t genericType,
                                                     int32_t independentVariableType)
    : ZDataMeasurementWithInterface(euid), m_independentVariableType(independentVariableType)
{
    SetGenericTypeAndUnit(genericType, GetBaseUnit(), false, false, 0);
}

ZVideoAnalysisMeasurement::~ZVideoAnalysisMeasurement()
{
    // Announced here rather than left to a base destructor, because virtual calls made meanwhile
    // still reach this class's overrides.
    AnnounceDestruction();
}

void ZVideoAnalysisMeasurement::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        if (args.forLoading)
            return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZVideoAnalysisMeasurement>());
        // A missing entry reads as 0 or an empty string, so a short list is accepted. Entry 1, the
        // flag, is not read.
        const QVariantList& s = args.settings;
        auto column =
            std::make_unique<ZVideoAnalysisMeasurement>(args.euid, s.value(0).toInt(), s.value(2).toInt());
        column->SetAnalysisOption(s.value(3).toInt());
        column->SetVideoAnalysisObjectName(s.value(4).toString());
        return std::unique_ptr<ZData::IDataSource>(std::move(column));
    });
}

void ZVideoAnalysisMeasurement::SetChannelIDName(const QString& name)
{
    // An unchanged name raises no event. The new name is stored before the event, so handlers read
    // it.
    if (name == m_objectName)
        return;
    m_objectName = name;
    RaiseDataSourceChanged();
}

ZData::IDataEdit* ZVideoAnalysisMeasurement::GetDataEdit(const QUuid& id)
{
    return GetDataSet(id);
}

bool ZVideoAnalysisMeasurement::GetHardwareFlag(const QUuid& id) const
{
    ZDataSet* dataSet = GetDataSet(id);
    return dataSet && dataSet->HasUniformIndependentSpacing();
}

void ZVideoAnalysisMeasurement::CreateRunDataSet(QUuid& id, int32_t runNumber, double samplePeriod)
{
    // Cleared first, so that each early return below leaves the caller a null id.
    id = QUuid();
    ZDataParameterManager* parameters = ZDataParameterManager::Instance();
    // The sign is tested before the cast, since -1 would become run 4294967295.
    if (!parameters || runNumber < 0 || !parameters->RunNumberExists(uint32_t(runNumber)))
        return;
    const QUuid runId = parameters->GetParameterSetId(uint32_t(runNumber));
    // A run has at most one data set: a second request for the same run makes nothing and does not
    // return the existing id.
    if (runId.isNull() || GetDataSet(runId))
        return;
    std::unique_ptr<IDataStorage> values = ZDataStorageFactory::CreateDataCache(
        m_storageType, kCacheInitialCapacity, kCacheTolerance, false, false);
    // An evenly spaced column needs a period it can step by.
    const bool spaced = samplePeriod > 0.0 && std::isfinite(samplePeriod);
    // A period of 0.05 gives an interval cache; 0, -1, NaN or infinity gives a cache of numbers,
    // whatever storage kind the values use.
    std::unique_ptr<IDataStorage> independent =
        spaced ? ZDataStorageFactory::CreateIntervalCache(samplePeriod)
               : ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::NumericKind, kCacheInitialCapacity,
                                                      kCacheTolerance, false, false);
    if (!values || !independent)
        return;
    auto dataSet = std::make_unique<ZDataSet>(runId, uint32_t(runNumber), 1, false, m_independentVariableType,
                                              std::move(independent), std::move(values), this);
    if (!AddDataSet(std::move(dataSet)))
        return;
    id = runId;
    // The preview id may already name this run before its data set exists; the preview then starts
    // as soon as the data set is there.
    if (id == GetPreviewDataSetID() && !IsPreviewActive())
        BeginPreview(id, nullptr);
}

void ZVideoAnalysisMeasurement::DeleteRunDataSet(const QUuid& id, bool undoable)
{
    // The preview ends first, while its data set has not yet been deleted.
    if (IsPreviewActive() && id == GetPreviewDataSetID())
        EndPreview();
    DeleteDataSet(id, undoable);
}

void ZVideoAnalysisMeasurement::Save(QDomElement& element)
{
    ZDataMeasurement::Save(element);
    WriteIntAttribute(element, QStringLiteral("UserBuffStorageType"), m_storageType);
    WriteIntAttribute(element, QStringLiteral("MeasurementIndVarType"), m_independentVariableType);
    element.setAttribute(QStringLiteral("VideoAnalysisObjectName"), m_objectName);
    if (!m_sensorEuid.isNull())
        element.setAttribute(QStringLiteral("VideoAnalysisSensorEUID"), m_sensorEuid.toString());
}

void ZVideoAnalysisMeasurement::Load(const QDomElement& element)
{
    ZDataMeasurement::Load(element);
    qint32 storage = 1;
    ReadIntAttribute(element, QStringLiteral("UserBuffStorageType"), storage);
    // The number read goes through StorableKind before it is kept, because CreateRunDataSet passes
    // the kind to the storage factory.
    m_storageType = StorableKind(storage);
    qint32 variable = 0;
    ReadIntAttribute(element, QStringLiteral("MeasurementIndVarType"), variable);
    m_independentVariableType = variable;
    m_objectName = element.attribute(QStringLiteral("VideoAnalysisObjectName"));
    const QUuid sensor(element.attribute(QStringLiteral("VideoAnalysisSensorEUID")));
    // A missing or malformed EUID parses as null and leaves the present binding alone, whereas a
    // missing object name empties the name.
    if (!sensor.isNull())
        m_sensorEuid = sensor;
}
