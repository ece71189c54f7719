/*
 * Sets up the time column as a primary or as a child and keeps the two in step. A primary fills in
 * its own names, units, format and the run parameters of the standing run; a child copies the
 * parent's values and re-raises the parent's change events to its own listeners. Associations come
 * in through the repository calls, and the AssociationAdding and AssociationRemoved hooks swap a
 * child's fallback link to its primary out and back in. Load keeps data symbols by run number
 * until DataSetCreated hands them to the run's new data set. The destructor has to detach from the
 * parent while the column is still whole.
 */
#include "DataSources/Independent/ZTimeMeasurement.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZMeasurementShowUnitsArgs.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Contracts/ZNamingConventionEventArgs.h"
#include "DataStore/Contracts/ZNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceTexts.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "DataStore/Values/ZDataToken.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Process/ZExperimentUIDManager.h"

#include <QDomElement>

namespace {

// The string is a function-local static, so it exists from the first call on, whichever caller
// comes first. Returning a reference lets SetAutoRunName write to the same string that
// GetAutoRunName and Initialize read.
QString& AutoRunName()
{
    static QString name = QStringLiteral("!Auto!");
    return name;
}

// The repository's shared time text, or empty while it still holds its
// untranslated key.
QString SharedTimeText(ZDataSourceTexts::Text which)
{
    const QString text = ZDataSourceTexts::GetText(which);
    // A key is a text wrapped in exclamation marks: "!Time!" gives an empty result, "Time" is
    // passed through. The length test keeps a lone "!" from counting as both its own start and its
    // own end.
    const bool untranslatedKey =
        text.size() >= 2 && text.startsWith(QLatin1Char('!')) && text.endsWith(QLatin1Char('!'));
    return untranslatedKey ? QString() : text;
}

// Without a resource instance the tag itself becomes the visible text, so a column built that
// early still gets a name that is not empty.
QString MeasurementText(const QString& tag)
{
    ZHWResourceInfo* info = ZHWResourceInfo::Instance();
    return info ? info->GetMeasurementString(tag) : tag;
}

QString SymbolText(const QString& tag)
{
    ZHWResourceInfo* info = ZHWResourceInfo::Instance();
    return info ? info->GetSymbolString(tag) : tag;
}

constexpr int32_t TimeRunGroup = 1;
// Negative on purpose of its callers: cast to uint32_t for data sets and run look-ups it becomes
// 4294967294, while the run parameter is stored as -2.
constexpr int32_t StandingRun = -2;
// Data sets of this group are passed over by Save.
constexpr int32_t TimeUnsavedGroup = 0x600;

} // namespace

// Initialize reads this name while creating the parameters of the standing run, and does so once,
// when that run does not exist yet. A name set after the first primary column has been built
// therefore does not reach those parameters from here.
void ZTimeMeasurement::SetAutoRunName(const QString& name)
{
    AutoRunName() = name;
}

QString ZTimeMeasurement::GetAutoRunName()
{
    return AutoRunName();
}

// The kind is chosen from the argument, not from m_dateTime, because the base is constructed
// before the member. Initialize runs in the body, when m_dateTime is set and can be branched on.
ZTimeMeasurement::ZTimeMeasurement(const QUuid& euid, bool dateTime)
    : Joined(euid, dateTime ? DateTimeKind : TimeKind, true, nullptr, nullptr), m_dateTime(dateTime)
{
    Initialize();
}

ZTimeMeasurement::ZTimeMeasurement(const QUuid& euid, bool dateTime, ZTimeMeasurement* parent, void* bundle)
    : Joined(euid, dateTime ? DateTimeKind : TimeKind, true, parent, bundle), m_dateTime(dateTime)
{
    Initialize();
}

// DetachFromParent is virtual and must be called from this destructor: called from a base
// destructor it would no longer reach this class's version, and the parent would keep handlers
// pointing at a destroyed child.
ZTimeMeasurement::~ZTimeMeasurement()
{
    Teardown();
    AnnounceDestruction();
    DetachFromParent();
}

void ZTimeMeasurement::Register()
{
    ZDataSourceFactory::Register(
        1002, [](const ZDataSourceFactory::Args& args) -> std::unique_ptr<ZData::IDataSource> {
            // Setting 0 tells the form, 2 holds the bundle and 3 the parent's id; 1 is not read
            // here. Empty settings give a plain time column, and fewer than four settings give a
            // column with neither parent nor bundle.
            const bool dateTime = !args.settings.isEmpty() && args.settings.at(0).toBool();
            ZTimeMeasurement* parent = nullptr;
            void* bundle = nullptr;
            if (args.settings.size() >= 4) {
                bundle = args.settings.at(2).value<void*>();
                ZDataRepository* repository = ZDataRepository::Instance();
                if (repository)
                    parent = dynamic_cast<ZTimeMeasurement*>(
                        repository->FindDataSource(args.settings.at(3).toUuid()));
                // A child whose primary is missing (or of the other form) stands alone.
                if (parent && parent->IsDateTime() != dateTime)
                    parent = nullptr;
            }
            // A bundle without a usable parent still goes through the four-argument constructor,
            // so the bundle is kept. Initialize branches on the parent alone, so such a column is
            // set up like a primary: visible and with its own names.
            if (parent || bundle)
                return std::make_unique<ZTimeMeasurement>(args.euid, dateTime, parent, bundle);
            return std::make_unique<ZTimeMeasurement>(args.euid, dateTime);
        });
}

void ZTimeMeasurement::SetPrimaryNames()
{
    const QString longName =
        MeasurementText(m_dateTime ? QStringLiteral("DateTimeMeas") : QStringLiteral("Time"));
    SetMeasurementName(longName);
    StoreLongName(longName);
    StoreShortName(MeasurementText(m_dateTime ? QStringLiteral("DateTimeMeasSN") : QStringLiteral("time")));
    StoreSymbolName(SymbolText(m_dateTime ? QStringLiteral("DateTimeSymbol") : QStringLiteral("t")));
}

void ZTimeMeasurement::AdoptSharedNames()
{
    // Children are left out because their names come from the parent.
    if (m_dateTime || GetParent())
        return;
    const QString measurementName = SharedTimeText(ZDataSourceTexts::Time1);
    const QString longName = SharedTimeText(ZDataSourceTexts::Time2);
    const QString shortName = SharedTimeText(ZDataSourceTexts::Time3);
    const QString symbol = SharedTimeText(ZDataSourceTexts::TimeSymbol);
    // Each text is tested by itself, so a partly translated set replaces just the names it has and
    // leaves the others as they were.
    if (!measurementName.isEmpty())
        SetMeasurementName(measurementName);
    if (!longName.isEmpty())
        SetLongName(longName);
    if (!shortName.isEmpty())
        SetShortName(shortName);
    if (!symbol.isEmpty())
        SetSymbolName(symbol);
}

QString ZTimeMeasurement::GetGenericTypeName() const
{
    // The fourth of the shared time names: what a plain time column (and
    // every bundle's child of it) is called under the generic-type naming
    // convention, in the program's language once it has been given.
    if (!m_dateTime) {
        const QString shared = SharedTimeText(ZDataSourceTexts::Time4);
        if (!shared.isEmpty())
            return shared;
    }
    return Joined::GetGenericTypeName();
}

// Both branches end by adding the standing data set under the reserved id and run announced in the
// first line. The child branch returns early and leaves the run parameters alone, since they
// belong to the primary's set-up.
void ZTimeMeasurement::Initialize()
{
    SetStandingDataSet(ZData::ReservedDataSetID, StandingRun);
    SetDataGroup(TimeRunGroup);
    StoreGenericType(1);
    // The cast needs no check: the constructors accept no parent of another class.
    ZTimeMeasurement* parent = static_cast<ZTimeMeasurement*>(GetParent());
    if (parent) {
        ZDataSource::SetHidden(true);
        SetPersistent(false);
        // These are copies of the parent's values at construction. The parent handlers further
        // down forward notices and do not store the values again.
        StoreBaseUnit(parent->GetBaseUnit());
        StoreDefaultUnit(parent->GetDefaultUnit());
        StoreLongName(parent->GetLongName());
        StoreShortName(parent->GetShortName());
        StoreSymbolName(parent->GetSymbolName());
        StoreNumberFormatter(parent->GetNumberFormatter());
        SubscribeToParent(true);
        SetSamplePeriod(0.1);
        // The same 0.1 serves as the column's sample period and as the interval of both stores, so
        // the standing set's spacing agrees with the column's.
        auto dataSet =
            std::make_unique<ZDataSet>(ZData::ReservedDataSetID, uint32_t(StandingRun), TimeRunGroup, true,
                                       GetValueType(), ZDataStorageFactory::CreateIntervalCache(0.1),
                                       ZDataStorageFactory::CreateIntervalCache(0.1), this);
        AddDataSet(std::move(dataSet));
        // A child can be created while a recording is already under way, so it takes over the
        // repository's current sampling mode.
        if (ZDataRepository* repository = ZDataRepository::Instance()) {
            const ZData::ZDataCollectionState& state = repository->GetCollectionState();
            SetRecordingStateValue(state.samplingMode);
        }
        return;
    }
    ZDataSource::SetHidden(false);
    SetPrimaryNames();
    StoreBaseUnit(m_dateTime ? 0 : 256);
    StoreDefaultUnit(m_dateTime ? 0 : 256);
    // Starting from the base formatter keeps its other settings; just the mode and the one option
    // that goes with the form are changed.
    ZNumberFormatter formatter = ZDataSource::GetNumberFormatter();
    if (m_dateTime) {
        formatter.SetOutputFormatMode(4);
        formatter.SetDateTimeFormatIndex(1);
    } else {
        formatter.SetOutputFormatMode(1);
        formatter.SetFixedDecimals(3);
    }
    StoreNumberFormatter(formatter);
    if (ZDataParameterManager* parameters = ZDataParameterManager::Instance()) {
        // The plain and the date-and-time primary share one standing run. Whichever is built first
        // creates its parameter set, and the second finds the run number and leaves the values
        // untouched. The set is added before its values so that they have somewhere to go.
        if (!parameters->RunNumberExists(uint32_t(StandingRun))) {
            parameters->AddParameterSet(ZData::ReservedDataSetID);
            parameters->SetParameterValue(ZData::ReservedDataSetID, ZData::RunParameterIds::RunNumber,
                                          StandingRun, true);
            parameters->SetParameterValue(ZData::ReservedDataSetID, ZData::RunParameterIds::RunName,
                                          AutoRunName(), true);
            parameters->SetParameterValue(ZData::ReservedDataSetID, ZData::RunParameterIds::SamplingMode, 1,
                                          true);
        }
    }
    SetSamplePeriod(1.0);
    // A primary's standing set uses index caches, where a child's uses interval caches. Ownership
    // passes to the column with the move below.
    auto dataSet = std::make_unique<ZDataSet>(ZData::ReservedDataSetID, uint32_t(StandingRun), TimeRunGroup, true,
                                              0, ZDataStorageFactory::CreateIndexCache(),
                                              ZDataStorageFactory::CreateIndexCache(), this);
    AddDataSet(std::move(dataSet));
}

// The two lists must name the same six events, or a handler would outlive the child. Removal
// builds new delegates, so it relies on their matching by object and method. Without a parent the
// call does nothing, so it can be repeated after a detach.
void ZTimeMeasurement::SubscribeToParent(bool subscribe)
{
    ZIndependentMeasurement* parent = GetParent();
    if (!parent)
        return;
    ZData::IDataSource& events = *parent->GetIDataSource();
    if (subscribe) {
        events.NameChanged.AddHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentNameChanged));
        events.DataSourceDeleted.AddHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentDeleted));
        events.UnitChanged.AddHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentUnitChanged));
        events.NumberFormatterChanged.AddHandler(
            MakeDelegate(this, &ZTimeMeasurement::OnParentFormatterChanged));
        events.NamingConventionChanged.AddHandler(
            MakeDelegate(this, &ZTimeMeasurement::OnParentConventionChanged));
        events.ShowUnitsChanged.AddHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentShowUnitsChanged));
    } else {
        events.NameChanged.RemoveHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentNameChanged));
        events.DataSourceDeleted.RemoveHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentDeleted));
        events.UnitChanged.RemoveHandler(MakeDelegate(this, &ZTimeMeasurement::OnParentUnitChanged));
        events.NumberFormatterChanged.RemoveHandler(
            MakeDelegate(this, &ZTimeMeasurement::OnParentFormatterChanged));
        events.NamingConventionChanged.RemoveHandler(
            MakeDelegate(this, &ZTimeMeasurement::OnParentConventionChanged));
        events.ShowUnitsChanged.RemoveHandler(
            MakeDelegate(this, &ZTimeMeasurement::OnParentShowUnitsChanged));
    }
}

// Unsubscribing comes first because SubscribeToParent finds the events through GetParent; once the
// base has let go of the parent, the handlers could no longer be reached.
void ZTimeMeasurement::DetachFromParent()
{
    SubscribeToParent(false);
    ZIndependentMeasurement::DetachFromParent();
}

// The parent's arguments are passed on unchanged, so listeners of the child hear the rename
// without knowing about the primary. The unit, format, naming and show-units handlers work the
// same way.
void ZTimeMeasurement::OnParentNameChanged(ZData::IDataSource&, ZData::ZNameChangedEventArgs& args)
{
    RaiseNameChanged(args);
}

void ZTimeMeasurement::OnParentDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs&)
{
    // The sender is compared by address, so a deletion notice from another source does not cut the
    // link.
    if (GetParent() && &sender == GetParent()->GetIDataSource())
        DetachFromParent();
}

void ZTimeMeasurement::OnParentUnitChanged(ZData::IDataSource&, ZData::ZUnitChangedEventArgs& args)
{
    RaiseUnitChanged(args);
}

void ZTimeMeasurement::OnParentFormatterChanged(ZData::IDataSource&,
                                                ZData::ZNumberFormatterChangedEventArgs& args)
{
    RaiseNumberFormatterChanged(args);
}

void ZTimeMeasurement::OnParentConventionChanged(ZData::IDataSource&, ZData::ZNamingConventionEventArgs& args)
{
    RaiseNamingConventionChanged(args);
}

void ZTimeMeasurement::OnParentShowUnitsChanged(ZData::IDataSource&, ZData::ZMeasurementShowUnitsArgs& args)
{
    RaiseShowUnitsChanged(args);
}

// The range is a fixed 0 to 10, whatever the data sets hold, and matches the display limits set in
// ResetDisplayDefaults.
ZData::DataError ZTimeMeasurement::GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    minimum = ZDataValue(0.0);
    maximum = ZDataValue(10.0);
    return ZData::DataError::NoError;
}

// The base goes first so that its limits do not overwrite 0 and 10. A primary also returns to its
// resource names, which replaces names taken by AdoptSharedNames until that is called again.
void ZTimeMeasurement::ResetDisplayDefaults()
{
    ZIndependentMeasurement::ResetDisplayDefaults();
    SetDefaultMinimumDisplayValue(0.0);
    SetDefaultMaximumDisplayValue(10.0);
    if (!GetParent())
        SetPrimaryNames();
}

void ZTimeMeasurement::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    // The old format is read before the change, since afterwards the getter could already return
    // the new one. A child hands the format to its parent, so that the primary and its other
    // children share it.
    const ZNumberFormatter old = GetNumberFormatter();
    if (ZIndependentMeasurement* parent = GetParent())
        parent->GetIDataSource()->SetNumberFormatter(formatter);
    else
        StoreNumberFormatter(formatter);
    ZData::ZNumberFormatterChangedEventArgs args(old, formatter);
    RaiseNumberFormatterChanged(args);
}

// Listeners are not told about the standing set; notices for the data sets of other ids go on to
// the base.
void ZTimeMeasurement::RaiseDataSetAdded(ZData::ZDataSetAddedEventArgs& args)
{
    if (args.GetDataSetID() == ZData::ReservedDataSetID)
        return;
    Joined::RaiseDataSetAdded(args);
}

void ZTimeMeasurement::SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState)
{
    // The base must switch the recording set first, as the loop below asks for it. Either set may
    // be null.
    ZIndependentMeasurement::SetRecordingDataSet(dataSetId, recordingState);
    for (ZDataSet* dataSet : {GetRecordingDataSet(), GetStandingDataSet()}) {
        if (dataSet && dataSet->HasUniformIndependentSpacing())
            dataSet->ConvertCalculatedStores();
    }
}

// Drops the fallback link to the primary just before a real association comes in. Say a child
// follows its primary and a sensor is added: the count is 1 and the source is the primary, so that
// link goes and the sensor ends up alone.
void ZTimeMeasurement::AssociationAdding(ZDataAssociation*)
{
    ZIndependentMeasurement* parent = GetParent();
    if (parent && GetAssociationCount() == 1 &&
        GetAssociationAt(0)->GetSource() == parent->GetIDataMeasurement())
        RemoveAssociationAt(0, false);
}

// Restores the link to the primary when the last other association goes. The source test matters:
// when AssociationAdding drops the fallback the count also falls to 0, and without the test the
// link would come straight back. A silent removal leaves the child unassociated.
void ZTimeMeasurement::AssociationRemoved(ZDataAssociation* association, bool silent)
{
    ZIndependentMeasurement* parent = GetParent();
    if (parent && GetAssociationCount() == 0 && association->GetSource() != parent->GetIDataMeasurement() &&
        !silent)
        AddAssociation(ZDataToken(parent->GetEUID(), QUuid(), 1002, parent->GetDefaultUnit()));
}

void ZTimeMeasurement::AttachToParentIfUnassociated()
{
    ZIndependentMeasurement* parent = GetParent();
    if (parent && GetAssociationCount() == 0)
        AddAssociation(ZDataToken(parent->GetEUID(), QUuid(), 1002, parent->GetDefaultUnit()));
}

// Symbols apply to data sets created after Load has filled the map. A run without a stored symbol
// keeps the one it has, and the cast matches the unsigned keys Load uses.
void ZTimeMeasurement::DataSetCreated(ZDataSet* dataSet, int32_t runNumber)
{
    if (!GetParent() && m_storedSymbols.contains(uint32_t(runNumber)))
        dataSet->SetSymbol(m_storedSymbols.value(uint32_t(runNumber)));
}

bool ZTimeMeasurement::GetStartOffset(const QUuid& dataSetId, double& seconds) const
{
    ZDataSet* dataSet = GetDataSet(dataSetId);
    if (!dataSet || !dataSet->GetStartTime().isValid())
        return false;
    // Dividing by a double keeps the fraction: 1500 ms gives 1.5. On a false return the caller's
    // variable is left untouched.
    seconds = double(dataSet->GetStartTime().toMSecsSinceEpoch()) / 1000.0;
    return true;
}

// ---- the repository's side -----------------------------------------------------------------

void ZTimeMeasurement::RegisterColumn(const ZDataToken& token)
{
    // The association is made for the source as a whole rather than one data set, and
    // UnregisterColumn likewise matches on the source id.
    AddAssociation(token.SourceOnly());
}

void ZTimeMeasurement::UnregisterColumn(const ZDataToken& token)
{
    // Counting down keeps the indexes still to be visited valid after a removal. In a child the
    // count can reach 0 only at index 0, so a fallback link added by AssociationRemoved at that
    // point is not visited by this loop.
    for (int i = GetAssociationCount() - 1; i >= 0; --i) {
        ZDataAssociation* association = GetAssociationAt(i);
        if (association->GetSource() && association->GetSource()->GetEUID() == token.GetEUID())
            RemoveAssociationAt(i, false);
    }
    RecomputeDefaultAccuracy();
}

// ---- XML ----------------------------------------------------------------------------------

void ZTimeMeasurement::Save(QDomElement& element)
{
    // A child writes nothing; its names and format are those of the primary.
    if (GetParent())
        return;
    ZIndependentMeasurement::Save(element);
    QDomDocument document = element.ownerDocument();
    for (const QUuid& id : ListDataSetIDs(13)) {
        ZDataSet* dataSet = GetDataSet(id);
        if (!dataSet || id == ZData::ReservedDataSetID || dataSet->GetDataGroup() == TimeUnsavedGroup)
            continue;
        QDomElement attributes = document.createElement(QStringLiteral("DataSetAttributes"));
        attributes.setAttribute(QStringLiteral("DataGroupNumber"),
                                QString::number(dataSet->GetDataGroupNumber()));
        QDomElement symbol = document.createElement(QStringLiteral("DataSymbol"));
        // The symbol element is appended even when the data set has no symbol, so Load then finds
        // an empty one.
        if (ZDataSymbol* own = dataSet->GetSymbol())
            own->Save(symbol);
        attributes.appendChild(symbol);
        element.appendChild(attributes);
    }
}

void ZTimeMeasurement::Load(const QDomElement& element)
{
    ZIndependentMeasurement::Load(element);
    // Clearing first keeps symbols of an earlier document from being given to runs of this one.
    m_storedSymbols.clear();
    for (QDomElement child = element.firstChildElement(QStringLiteral("DataSetAttributes")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("DataSetAttributes"))) {
        bool ok = false;
        // A missing or unreadable run number is filed under 0. Where two entries share a number,
        // the later one replaces the earlier.
        uint32_t run = child.attribute(QStringLiteral("DataGroupNumber")).toUInt(&ok);
        if (!ok)
            run = 0;
        ZDataSymbol symbol;
        const QDomElement saved = child.firstChildElement(QStringLiteral("DataSymbol"));
        if (!saved.isNull())
            symbol.Load(saved);
        m_storedSymbols.insert(run, symbol);
    }
}
