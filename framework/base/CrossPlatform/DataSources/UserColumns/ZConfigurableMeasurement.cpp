/*
 * Implements an editable column whose traits sit in one Configuration, filled by the factory from
 * a settings list or by Load from a document. CreateNamedDataSet, CreateRunDataSet and
 * CreateDataSetWithID settle the id, name and run number, then hand over to
 * CreateConfiguredDataSet, which builds the two sample stores and passes the finished data set to
 * the base class. Refusals are silent, so GetDataSet is the way to learn whether a data set
 * exists. A column made for loading is incomplete and not persistent until Load has run.
 */
#include "DataSources/UserColumns/ZConfigurableMeasurement.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"

ZConfigurableMeasurement::ZConfigurableMeasurement() : ZDataMeasurementWithInterface(QUuid())
{
    // The 0 and the cleared save flag last only until Load, which replaces the whole configuration
    // and turns saving on.
    m_configuration.valueStorageType = 0;
    SetPersistent(false);
}

ZConfigurableMeasurement::ZConfigurableMeasurement(const QUuid& euid, const Configuration& configuration,
                                                   bool persistent)
    : ZDataMeasurementWithInterface(euid), m_configuration(configuration)
{
    // Load converts the kind in the same way, so GetMeasurementDataType reports the converted kind
    // and not the number the creator asked for.
    m_configuration.valueStorageType = StorableKind(configuration.valueStorageType);
    SetGenericTypeAndUnit(configuration.genericType, GetBaseUnit(), false, false, 0);
    SetDataGroup(configuration.dataGroup);
    SetPersistent(persistent);
}

ZConfigurableMeasurement::~ZConfigurableMeasurement()
{
    // While this body runs, virtual calls still reach this class's overrides and m_configuration
    // is alive; in a base destructor neither would hold.
    AnnounceDestruction();
}

void ZConfigurableMeasurement::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        if (args.forLoading)
            return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZConfigurableMeasurement>());
        // Settings are read by position and the list may be short: a missing entry gives the
        // stated default, or else 0 or false. An empty list yields data group 0xFFF, storage type
        // 1, zeros and false elsewhere, and a column that is saved.
        const QVariantList& s = args.settings;
        Configuration configuration;
        configuration.genericType = s.value(0).toInt();
        configuration.dataGroup = s.value(1, 0xFFF).toInt();
        configuration.valueStorageType = s.value(2, 1).toInt();
        configuration.sourceState = s.value(3).toInt();
        configuration.independentVariableType = s.value(4).toInt();
        configuration.dataSetValueType = s.value(5).toInt();
        configuration.singleDataSet = s.value(6).toBool();
        configuration.dataSetsTrackRuns = s.value(7).toBool();
        configuration.reservedValue = s.value(8).toInt();
        return std::unique_ptr<ZData::IDataSource>(
            std::make_unique<ZConfigurableMeasurement>(args.euid, configuration, s.value(9, true).toBool()));
    });
}

bool ZConfigurableMeasurement::IsFull() const
{
    // Without the singleDataSet flag a column is never full, however many data sets it holds.
    return m_configuration.singleDataSet && CountDataSets(ZData::IDataMeasurement::AllDataSets) > 0;
}

ZData::IDataEdit* ZConfigurableMeasurement::GetDataEdit(const QUuid& id)
{
    return GetDataSet(id);
}

// Makes nothing when the column is full, the id is null or already taken, or a store cannot be
// made. An existing data set keeps its name and samples.
void ZConfigurableMeasurement::CreateConfiguredDataSet(const QUuid& id, const QString& name,
                                                       int32_t runNumber)
{
    if (IsFull() || id.isNull() || GetDataSet(id))
        return;
    std::unique_ptr<IDataStorage> values = ZDataStorageFactory::CreateDataCache(
        StorableKind(m_configuration.valueStorageType), kCacheInitialCapacity, kCacheTolerance, false, false);
    // The independent values are stored as numbers whatever kind the column's own values have.
    std::unique_ptr<IDataStorage> independent = ZDataStorageFactory::CreateDataCache(
        ZDataStorageFactory::NumericKind, kCacheInitialCapacity, kCacheTolerance, false, false);
    if (!values || !independent)
        return;
    // The run number is unsigned in the data set, so a negative one is raised to 0 first; a plain
    // cast would turn -1 into 4294967295.
    auto dataSet = std::make_unique<ZDataSet>(
        id, uint32_t(std::max(runNumber, 0)), ZDataMeasurement::GetDataGroup(), false,
        m_configuration.independentVariableType, std::move(independent), std::move(values), this);
    if (!name.isEmpty())
        dataSet->SetName(name);
    AddDataSet(std::move(dataSet));
}

void ZConfigurableMeasurement::CreateNamedDataSet(QUuid& id, const QString& name, int32_t runNumber)
{
    // Tested before an id is made, so a full column leaves the caller's null id null.
    if (IsFull())
        return;
    if (id.isNull())
        id = ZExperimentUIDManager::Instance().CreateUID();
    // "Run %1" with run number 3 becomes "Run 3". The test for the marker matters because
    // QString::arg warns when there is nothing to replace.
    QString shown = name;
    if (shown.contains(QStringLiteral("%1")))
        shown = shown.arg(runNumber);
    CreateConfiguredDataSet(id, shown, runNumber);
}

void ZConfigurableMeasurement::CreateRunDataSet(QUuid& id, int32_t runNumber)
{
    // Cleared first, so that each early return below reports "nothing made" whatever the caller
    // passed in.
    id = QUuid();
    ZDataParameterManager* parameters = ZDataParameterManager::Instance();
    if (ZDataMeasurement::GetDataGroup() != RunDataGroup || m_configuration.dataSetsTrackRuns ||
        !parameters || runNumber < 0 || !parameters->RunNumberExists(uint32_t(runNumber)) || IsFull())
        return;
    // The data set shares its id with the run's parameter set. A second call for the same run
    // therefore finds the existing data set and hands out the same id, unless the column is full,
    // which answers null above.
    const QUuid runId = parameters->GetParameterSetId(uint32_t(runNumber));
    CreateConfiguredDataSet(runId, QString(), runNumber);
    if (!GetDataSet(runId))
        return;
    id = runId;
    // A data set made for the run being previewed joins that preview, unless one is already active
    // here.
    if (id == GetPreviewDataSetID() && !IsPreviewActive())
        BeginPreview(id, nullptr);
}

void ZConfigurableMeasurement::CreateDataSetWithID(QUuid& id)
{
    if (IsFull())
        return;
    if (id.isNull())
        id = ZExperimentUIDManager::Instance().CreateUID();
    // Without a run to belong to, the data set gets run number 0 and no name of its own.
    CreateConfiguredDataSet(id, QString(), 0);
}

void ZConfigurableMeasurement::CreateDataSet(QUuid& id, const QString& name, int32_t runNumber,
                                             int32_t independentVariableType)
{
    // Stricter than IsFull: a single-data-set column refuses this route even while it is empty,
    // and is filled through the class's own creators instead.
    if (m_configuration.singleDataSet)
        return;
    ZDataMeasurement::CreateDataSet(id, name, runNumber, independentVariableType);
}

void ZConfigurableMeasurement::Save(QDomElement& element)
{
    // The generic type and data group are not among the attributes below, because Load takes both
    // from the base class once that has loaded.
    ZDataMeasurement::Save(element);
    const Configuration& c = m_configuration;
    WriteIntAttribute(element, QStringLiteral("ValueStorageType"), c.valueStorageType);
    WriteIntAttribute(element, QStringLiteral("SourceState"), c.sourceState);
    WriteIntAttribute(element, QStringLiteral("IndVarType"), c.independentVariableType);
    WriteIntAttribute(element, QStringLiteral("DataSetValueType"), c.dataSetValueType);
    WriteBoolAttribute(element, QStringLiteral("SingleDataSet"), c.singleDataSet);
    WriteBoolAttribute(element, QStringLiteral("DataSetsTrackRuns"), c.dataSetsTrackRuns);
    WriteIntAttribute(element, QStringLiteral("ReservedValue"), c.reservedValue);
}

void ZConfigurableMeasurement::Load(const QDomElement& element)
{
    // Must come first, since the generic type and data group are read back from the base just
    // below. While it runs, m_configuration still holds its previous values.
    ZDataMeasurement::Load(element);
    // Starts from the defaults and replaces m_configuration in one step at the end, so no earlier
    // setting survives a load.
    Configuration c;
    c.genericType = GetGenericType();
    c.dataGroup = ZDataMeasurement::GetDataGroup();
    qint32 value = 1;
    ReadIntAttribute(element, QStringLiteral("ValueStorageType"), value);
    c.valueStorageType = StorableKind(value);
    ReadIntAttribute(element, QStringLiteral("SourceState"), c.sourceState);
    ReadIntAttribute(element, QStringLiteral("IndVarType"), c.independentVariableType);
    ReadIntAttribute(element, QStringLiteral("DataSetValueType"), c.dataSetValueType);
    ReadBoolAttribute(element, QStringLiteral("SingleDataSet"), c.singleDataSet);
    ReadBoolAttribute(element, QStringLiteral("DataSetsTrackRuns"), c.dataSetsTrackRuns);
    ReadIntAttribute(element, QStringLiteral("ReservedValue"), c.reservedValue);
    m_configuration = c;
    SetPersistent(true);
}
