/*
 * Holds the stored result of a histogram or FFT taken from another column. The snapshot type
 * decides the data group, and the base source supplies the channel-name decoration, which is
 * copied on subscribing and refreshed through its change event. Both the full constructor and Load
 * set the base id and then subscribe, so the base has to be in the repository by then. Data sets
 * come from CreateSnapshotDataSet alone, as the general CreateDataSet does nothing here.
 */
#include "DataSources/UserColumns/ZSnapshotMeasurement.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"

namespace {

// Independent-variable type of a newly built snapshot; a loaded one takes the type from its
// document instead.
constexpr int32_t kIndexVariable = 2;

} // namespace

ZSnapshotMeasurement::ZSnapshotMeasurement() : ZDataMeasurementWithInterface(QUuid())
{
    // Type 0 maps to 0xFFF, which stands until Load knows the real snapshot type.
    SetDataGroup(DataGroupOf(0));
}

ZSnapshotMeasurement::ZSnapshotMeasurement(const QUuid& euid, int32_t genericType, const QUuid& baseSourceId,
                                           int32_t snapshotType)
    : ZDataMeasurementWithInterface(euid), m_independentVariableType(kIndexVariable),
      m_baseSourceId(baseSourceId), m_snapshotType(snapshotType)
{
    SetGenericTypeAndUnit(genericType, GetBaseUnit(), false, false, 0);
    // GetDataGroup works the group out from the snapshot type, while the base class keeps a stored
    // one; setting it here keeps the two equal.
    SetDataGroup(DataGroupOf(snapshotType));
    SubscribeToBaseSource();
}

ZSnapshotMeasurement::~ZSnapshotMeasurement()
{
    AnnounceDestruction();
}

void ZSnapshotMeasurement::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        if (args.forLoading)
            return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZSnapshotMeasurement>());
        const QVariantList& s = args.settings;
        // The settings order differs from the constructor's: entry 0 is the snapshot type, passed
        // last, and entry 1 the generic type. The list {2, 7, id} makes an FFT snapshot of generic
        // type 7.
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZSnapshotMeasurement>(
            args.euid, s.value(1).toInt(), s.value(2).toUuid(), s.value(0).toInt()));
    });
}

int32_t ZSnapshotMeasurement::DataGroupOf(int32_t snapshotType)
{
    switch (snapshotType) {
    case HistogramSnapshot:
        return 11;
    case FFTSnapshot:
        return 8;
    default:
        return 0xFFF;
    }
}

void ZSnapshotMeasurement::SubscribeToBaseSource()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* base =
        m_baseSourceId.isNull() || !repository ? nullptr : repository->FindDataSource(m_baseSourceId);
    // With no base to be found, or the column named as its own base, there is no subscription and
    // the decoration keeps its present values.
    if (!base || base == static_cast<ZData::IDataSource*>(this))
        return;
    base->DataSourceChanged.AddHandler(MakeDelegate(this, &ZSnapshotMeasurement::OnBaseSourceChanged));
    m_channelIdName = base->GetChannelIDName();
    m_showChannelIdName = base->GetShowChannelIDName();
}

void ZSnapshotMeasurement::OnBaseSourceChanged(ZData::IDataSource& source)
{
    // Only the flag is compared, so a new channel name alone is not copied until the flags differ.
    // The comparison is with this column's own flag: if SetShowChannelIDName turned it off here
    // while the base still shows its name, the base's next change of whatever kind turns it on
    // again.
    if (source.GetShowChannelIDName() == m_showChannelIdName)
        return;
    m_channelIdName = source.GetChannelIDName();
    m_showChannelIdName = source.GetShowChannelIDName();
    // Raised after both fields are stored, so that listeners reading the getters see the new
    // decoration.
    RaiseDataSourceChanged();
}

void ZSnapshotMeasurement::SetShowChannelIDName(bool show)
{
    // Listeners hear of real changes only; setting the same value again raises nothing.
    if (show == m_showChannelIdName)
        return;
    m_showChannelIdName = show;
    RaiseDataSourceChanged();
}

ZData::IDataEdit* ZSnapshotMeasurement::GetDataEdit(const QUuid& id)
{
    return GetDataSet(id);
}

void ZSnapshotMeasurement::SetNaturalIndependentType(int32_t type)
{
    m_naturalIndependentType = type;
    // A source id has meaning only with type 5, so any other type drops it. Choosing type 5 here
    // keeps the id already set.
    if (type != IndependentFromSource)
        m_naturalIndependentSourceId = QUuid();
}

void ZSnapshotMeasurement::SetNaturalIndependentDataSource(const QUuid& id)
{
    // Sets type and id together, so callers need not call SetNaturalIndependentType first.
    m_naturalIndependentType = IndependentFromSource;
    m_naturalIndependentSourceId = id;
}

void ZSnapshotMeasurement::CreateSnapshotDataSet(const QString& name, QUuid& id, int32_t runNumber)
{
    if (id.isNull())
        id = ZExperimentUIDManager::Instance().CreateUID();
    std::unique_ptr<IDataStorage> independent = ZDataStorageFactory::CreateIndexCache();
    std::unique_ptr<IDataStorage> values = ZDataStorageFactory::CreateDataCache(
        m_storageType, kCacheInitialCapacity, kCacheTolerance, false, false);
    // An id already in use leaves the existing data set untouched, its name included. The id stays
    // filled in even when nothing is made, so a non-null id is no proof of a new data set.
    if (!independent || !values || GetDataSet(id))
        return;
    auto dataSet = std::make_unique<ZDataSet>(id, uint32_t(std::max(runNumber, 0)), GetDataGroup(), false,
                                              m_independentVariableType, std::move(independent),
                                              std::move(values), this);
    // Named before it is handed over, because AddDataSet takes ownership and the local pointer is
    // empty afterwards.
    dataSet->SetName(name);
    AddDataSet(std::move(dataSet));
}

void ZSnapshotMeasurement::Save(QDomElement& element)
{
    // The channel-name decoration is not among the attributes written below; Load copies it from
    // the base source again.
    ZDataMeasurement::Save(element);
    WriteIntAttribute(element, QStringLiteral("UserBuffStorageType"), m_storageType);
    WriteIntAttribute(element, QStringLiteral("MeasurementIndVarType"), m_independentVariableType);
    WriteIntAttribute(element, QStringLiteral("NaturalIndependentVarType"), m_naturalIndependentType);
    element.setAttribute(QStringLiteral("NaturalIndependentDataSourceID"),
                         m_naturalIndependentSourceId.toString());
    element.setAttribute(QStringLiteral("BaseSourceID"), m_baseSourceId.toString());
    WriteIntAttribute(element, QStringLiteral("MeasurementSnapshotType"), m_snapshotType);
}

void ZSnapshotMeasurement::Load(const QDomElement& element)
{
    // On a fresh column the snapshot type is still 0 while the base loads, so GetDataGroup answers
    // 0xFFF until the type is read at the end.
    ZDataMeasurement::Load(element);
    qint32 storage = 1;
    ReadIntAttribute(element, QStringLiteral("UserBuffStorageType"), storage);
    m_storageType = StorableKind(storage);
    qint32 value = 0;
    ReadIntAttribute(element, QStringLiteral("MeasurementIndVarType"), value);
    m_independentVariableType = value;
    // One variable serves several attributes and is reset before each read, so that no number
    // carries over from the attribute before.
    value = 0;
    ReadIntAttribute(element, QStringLiteral("NaturalIndependentVarType"), value);
    m_naturalIndependentType = value;
    m_naturalIndependentSourceId = QUuid(element.attribute(QStringLiteral("NaturalIndependentDataSourceID")));
    // Subscribing needs the id just read. Without the attribute, the id and any subscription stay
    // as they were.
    if (element.hasAttribute(QStringLiteral("BaseSourceID"))) {
        m_baseSourceId = QUuid(element.attribute(QStringLiteral("BaseSourceID")));
        SubscribeToBaseSource();
    }
    // Histogram is the type to fall back on, which gives data group 11.
    value = HistogramSnapshot;
    ReadIntAttribute(element, QStringLiteral("MeasurementSnapshotType"), value);
    m_snapshotType = value;
    // The data group follows from the type, for loaded snapshots too.
    SetDataGroup(DataGroupOf(m_snapshotType));
}
