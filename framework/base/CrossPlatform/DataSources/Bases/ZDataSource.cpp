/*
 * Keeps the state common to data sources (names, units, accuracy, display settings, reference
 * count and relationships to other sources) and writes it to and reads it from an XML element.
 * Setters such as SetShortName compare, store and then raise an event, so handlers that read the
 * source back see the new value. The repository is reached through a pointer that may be null, and
 * each use checks it. Relationships sit in a live and a suspended list, and the deleted and
 * undeleted events of the related sources move records between them. Load goes partly through the
 * setters, so it can raise change events, and partly straight to the fields.
 */
#include "DataSources/Bases/ZDataSource.h"

#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceGenericTypeUnitChangedArgs.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace {

// This type and the next are compared in ShouldLoadNames, which treats their stored names
// differently from those of other sources.
constexpr int32_t kSensorMeasurementType = 1000;
constexpr int32_t kTimeType = 1002;
// Equals the initial m_dataGroup of ZDataMeasurement, so a measurement whose group has not been
// set answers the same as a plain source.
constexpr int32_t kNoGroup = 0xFFF;
// With this accuracy type the two bounds are the ids of other sources instead of numbers. Save and
// LoadAccuracy use the same two attributes for both forms, so the type has to be known before they
// are read.
constexpr int32_t kTokenAccuracyType = 3;
// A generic type code of older documents and the one that replaced it.
constexpr int32_t kRetiredGenericType = 71;
constexpr int32_t kReplacingGenericType = 34;

// Save and Load share these element names; changing one makes the settings in existing documents
// unfindable.
const QString kRelationshipElement = QStringLiteral("DataSourceRelationship");
const QString kFormatterElement = QStringLiteral("DataSourceNumberFormatter");

bool Differs(double a, double b)
{
    return a != b || std::isnan(a) || std::isnan(b);
}

// An attribute that is present but cannot be read is worth a log line: the
// setting it names keeps the value it falls back to.
void LogUnreadable(const QDomElement& element, const QString& name)
{
    // Both texts go into a single arg call, so a percent sequence inside the attribute's own text
    // is not substituted in turn.
    qWarning().noquote() << QStringLiteral("ZDataSource::Load: unreadable attribute %1=\"%2\" ignored")
                                .arg(name, element.attribute(name));
}

// An empty attribute counts as absent, so the readers below fall back on it without a log line.
bool HasAttribute(const QDomElement& element, const QString& name)
{
    return element.hasAttribute(name) && !element.attribute(name).isEmpty();
}

// A decimal integer attribute: fallback when absent, logged and fallback when garbled.
int32_t ReadInteger(const QDomElement& element, const QString& name, int32_t fallback)
{
    if (!HasAttribute(element, name))
        return fallback;
    qint32 value = 0;
    if (!ReadIntAttribute(element, name, value)) {
        LogUnreadable(element, name);
        return fallback;
    }
    return value;
}

// Follows ReadInteger: a missing or empty attribute gives the fallback silently, "abc" gives it
// with a log line, and "2.5" gives 2.5.
double ReadDouble(const QDomElement& element, const QString& name, double fallback)
{
    if (!HasAttribute(element, name))
        return fallback;
    double value = 0.0;
    if (!ReadDoubleAttribute(element, name, value)) {
        LogUnreadable(element, name);
        return fallback;
    }
    return value;
}

// An EUID attribute: null when absent, the fallback (with a log line) when garbled.
QUuid ReadId(const QDomElement& element, const QString& name, const QUuid& fallback)
{
    if (!HasAttribute(element, name))
        return QUuid();
    const QString text = element.attribute(name).trimmed();
    // QUuid turns unparsable text into the null id, so a null result alone cannot tell garbled
    // text from a saved null id. The comparison with the text below separates the two.
    const QUuid id(text);
    // The null id is saved as such (a source not yet given one): it reads
    // back as null, not as garbled text.
    if (id.isNull() && text != QUuid().toString() && text != QUuid().toString(QUuid::WithoutBraces)) {
        LogUnreadable(element, name);
        return fallback;
    }
    return id;
}

} // namespace

ZDataSource::ZDataSource()
{
    ResetDisplayDefaults();
}

ZDataSource::~ZDataSource()
{
    // A related source still kept among the repository's deleted ones keeps
    // no handler of this one; live ones lose theirs with this object's host
    // registry.
    ZDataRepository* repository = ZDataRepository::Instance();
    // Looks up each record's source among the repository's deleted ones and skips records it does
    // not find there. Both handlers are removed because a suspended relationship has had both
    // attached.
    auto detach = [&](const std::vector<Relationship>& records) {
        for (const Relationship& record : records) {
            ZData::IDataSource* related =
                repository ? repository->FindDeletedDataSource(record.dataSourceId) : nullptr;
            if (!related)
                continue;
            related->DataSourceDeleted.RemoveHandler(
                MakeDelegate(this, &ZDataSource::OnRelatedSourceDeleted));
            related->DataSourceUndeleted.RemoveHandler(
                MakeDelegate(this, &ZDataSource::OnRelatedSourceUndeleted));
        }
    };
    detach(m_suspendedRelationships);
    detach(m_relationships);
}

// ---- identity and names ---------------------------------------------------------

ZDataToken ZDataSource::GetDataToken() const
{
    // The data-set id is null, so the token names the source as a whole and not one of its data
    // sets.
    return ZDataToken(m_euid, QUuid(), GetDataSourceType(), GetDefaultUnit());
}

int32_t ZDataSource::GetDataGroup() const
{
    return kNoGroup;
}

void ZDataSource::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // The arguments take the old value, so they must be built before m_visible is overwritten.
    ZData::ZVisibilityChangedEventArgs args(m_visible, visible);
    m_visible = visible;
    RaiseVisibilityChanged(args);
}

// Sets both flags together without raising the visibility event, unlike SetVisible. The result is
// the new visibility: SetHidden(true) returns false.
bool ZDataSource::SetHidden(bool hidden)
{
    m_hidden = hidden;
    m_visible = !hidden;
    return m_visible;
}

void ZDataSource::SetCustomGenericTypeString(const QString& text)
{
    m_customGenericTypeString = text;
    // The custom type names the unit's quantity: shown units follow it.
    if (m_genericType == CustomGenericType) {
        // Old and new unit are the same here because only the text has changed. A handler that
        // ignores events with equal units would miss this change.
        ZData::ZUnitChangedEventArgs args(m_defaultUnit, m_defaultUnit, 0);
        RaiseUnitChanged(args);
    }
}

QString ZDataSource::GetDisplayName(int32_t convention, int32_t flags) const
{
    QString name;
    switch (convention) {
    case ZData::NamingConventionID::ShortName:
        name = GetShortName();
        break;
    case ZData::NamingConventionID::LongName:
        name = GetLongName();
        break;
    case ZData::NamingConventionID::SymbolName:
        name = GetSymbolName();
        break;
    case ZData::NamingConventionID::MeasurementName:
        name = GetMeasurementName();
        break;
    default:
        // Any convention without a case of its own shows the generic type's name.
        name = GetGenericTypeName();
        break;
    }
    // The symbol is added on request, but not to a name that is already the symbol and not when it
    // is empty, which would leave an empty label part.
    if ((flags & ZData::IDataSource::WithSymbol) && convention != ZData::NamingConventionID::SymbolName &&
        !m_symbolName.isEmpty())
        return JoinNameAndUnit(name, m_symbolName, false);
    return name;
}

QString ZDataSource::GetGenericTypeName() const
{
    // The custom type's name is the text held by this source, so the shared resource table is not
    // asked for it.
    if (m_genericType == CustomGenericType)
        return m_customGenericTypeString;
    return ZHWResourceInfo::Instance()->GetGenericMeasurementName(m_genericType);
}

void ZDataSource::SetLongName(const QString& name)
{
    if (name == m_longName)
        return;
    const QString oldName = m_longName;
    m_longName = name;
    // The repository hears of the rename before the event goes out, so its own handling is
    // finished when handlers run. It gets the old name as well, since the source already answers
    // with the new one.
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->OnSourceRenamed(*GetIDataSource(), oldName, name);
    ZData::ZNameChangedEventArgs args(oldName, name, ZData::ZNameChangedEventArgs::LongName);
    RaiseNameChanged(args);
}

void ZDataSource::SetShortName(const QString& name)
{
    if (name == m_shortName)
        return;
    ZData::ZNameChangedEventArgs args(m_shortName, name, ZData::ZNameChangedEventArgs::ShortName);
    m_shortName = name;
    RaiseNameChanged(args);
}

void ZDataSource::SetSymbolName(const QString& name)
{
    if (name == m_symbolName)
        return;
    ZData::ZNameChangedEventArgs args(m_symbolName, name, ZData::ZNameChangedEventArgs::SymbolName);
    m_symbolName = name;
    RaiseNameChanged(args);
    // Here the repository is told after the source's own event, the reverse of the order in
    // SetLongName.
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->OnSymbolNameChanged(*GetIDataSource());
}

void ZDataSource::SetShowMeasurementSymbol(bool show)
{
    if (show == m_showMeasurementSymbol)
        return;
    m_showMeasurementSymbol = show;
    ZData::ZShowMeasurementSymbolArgs args(show);
    RaiseShowMeasurementSymbolChanged(args);
}

void ZDataSource::SetNamingConvention(int32_t convention)
{
    if (convention == m_namingConvention)
        return;
    // This event takes the new convention first and the old one second, whereas the name and unit
    // events take old before new.
    ZData::ZNamingConventionEventArgs args(convention, m_namingConvention);
    m_namingConvention = convention;
    RaiseNamingConventionChanged(args);
}

void ZDataSource::SetShowUnits(bool show)
{
    if (show == m_showUnits)
        return;
    m_showUnits = show;
    ZData::ZMeasurementShowUnitsArgs args(show);
    RaiseShowUnitsChanged(args);
}

// ---- accuracy and display range -------------------------------------------------

void ZDataSource::SetDefaultAccuracy(double accuracy)
{
    const double old = m_defaultAccuracy;
    m_defaultAccuracy = accuracy;
    if (Differs(old, accuracy))
        NotifyErrorChanged();
}

// Writes the fields directly, so no event is raised. That matters because the constructor calls
// it, at a point where overrides in derived classes cannot be reached yet.
void ZDataSource::ResetDisplayDefaults()
{
    m_defaultMinimumDisplayValue = 0.0;
    m_defaultMaximumDisplayValue = 10.0;
    m_defaultAccuracy = 1e-6;
    m_numberFormatter.ResetDigits();
    m_type1MinAccuracy = m_type1MaxAccuracy = 0.0;
    m_type2MinAccuracy = m_type2MaxAccuracy = 0.0;
    m_minAccuracyToken = ZDataToken();
    m_maxAccuracyToken = ZDataToken();
    m_accuracyType = 0;
}

void ZDataSource::SetAccuracyType(int32_t type)
{
    if (type == m_accuracyType)
        return;
    m_accuracyType = type;
    NotifyErrorChanged();
}

double ZDataSource::GetMinAccuracy(int32_t accuracyType) const
{
    switch (accuracyType) {
    case 0:
        return m_defaultAccuracy;
    case 1:
        return m_type1MinAccuracy;
    case 2:
        return m_type2MinAccuracy;
    default:
        return m_otherMinAccuracy;
    }
}

// Type 0 has no case here and answers m_otherMaxAccuracy, while GetMinAccuracy(0) answers the
// default accuracy.
double ZDataSource::GetMaxAccuracy(int32_t accuracyType) const
{
    switch (accuracyType) {
    case 1:
        return m_type1MaxAccuracy;
    case 2:
        return m_type2MaxAccuracy;
    default:
        return m_otherMaxAccuracy;
    }
}

void ZDataSource::SetMinAccuracy(double value, int32_t accuracyType)
{
    double old = 0.0;
    if (accuracyType == 1) {
        old = m_type1MinAccuracy;
        m_type1MinAccuracy = value;
    } else if (accuracyType == 2) {
        old = m_type2MinAccuracy;
        m_type2MinAccuracy = value;
    }
    // Written for types 1 and 2 as well, so it holds the last minimum set under any type. After
    // SetMinAccuracy(0.2, 1), GetMinAccuracy(1) and GetMinAccuracy(5) both return 0.2, while the
    // value for type 2 is unchanged.
    m_otherMinAccuracy = value;
    if (Differs(old, value))
        NotifyErrorChanged();
}

void ZDataSource::SetMaxAccuracy(double value, int32_t accuracyType)
{
    double old = 0.0;
    if (accuracyType == 1) {
        old = m_type1MaxAccuracy;
        m_type1MaxAccuracy = value;
    } else if (accuracyType == 2) {
        old = m_type2MaxAccuracy;
        m_type2MaxAccuracy = value;
    }
    m_otherMaxAccuracy = value;
    if (Differs(old, value))
        NotifyErrorChanged();
}

void ZDataSource::SetMinAccuracyToken(const ZDataToken& token)
{
    // Compared before the assignment, which would otherwise make both sides equal. The token is
    // stored even when these three parts match, since it also carries a source type that is not
    // compared.
    const bool same = token.GetEUID() == m_minAccuracyToken.GetEUID() &&
                      token.GetDataSetID() == m_minAccuracyToken.GetDataSetID() &&
                      token.GetUnitType() == m_minAccuracyToken.GetUnitType();
    m_minAccuracyToken = token;
    if (!same)
        NotifyErrorChanged();
}

void ZDataSource::SetMaxAccuracyToken(const ZDataToken& token)
{
    const bool same = token.GetEUID() == m_maxAccuracyToken.GetEUID() &&
                      token.GetDataSetID() == m_maxAccuracyToken.GetDataSetID() &&
                      token.GetUnitType() == m_maxAccuracyToken.GetUnitType();
    m_maxAccuracyToken = token;
    if (!same)
        NotifyErrorChanged();
}

void ZDataSource::NotifyErrorChanged()
{
    // Experimental constants raise no error event, so the accuracy setters change them silently.
    if (GetDataSourceType() == ExperimentalConstantType)
        return;
    ZData::ZErrorChangedEventArgs args;
    RaiseErrorChanged(args);
}

// ---- units --------------------------------------------------------------------------

QString ZDataSource::GetUnitName() const
{
    // The custom text takes precedence over the unit code, so it has to be dropped whenever the
    // source moves to a listed unit.
    if (m_customUnitString)
        return *m_customUnitString;
    return ZHWResourceInfo::Instance()->GetUnitName(m_defaultUnit);
}

void ZDataSource::SetDefaultUnit(ZData::UnitType unit)
{
    if (unit == m_defaultUnit)
        return;
    ZData::ZUnitChangedEventArgs args(m_defaultUnit, unit, 0);
    // Without this reset GetUnitName would go on returning the old custom text under the new unit.
    if (m_defaultUnit == ZData::UserDefinedUnit)
        m_customUnitString.reset();
    // A user-defined base unit gives way to the new unit along with the default one, and both
    // events share the same arguments. Any other base unit stays as it is.
    if (m_baseUnit == ZData::UserDefinedUnit) {
        m_baseUnit = unit;
        RaiseBaseUnitChanged(args);
    }
    m_defaultUnit = unit;
    RaiseUnitChanged(args);
}

void ZDataSource::SetCustomUnitString(const QString& text, int32_t flag)
{
    if (CanSetCustomUnit())
        SetCustomUnit(text, true, flag);
}

// Does not ask CanSetCustomUnit; callers that need the permission check make it themselves. With
// raiseEvents false the text and units still change, but nobody is told.
void ZDataSource::SetCustomUnit(const QString& text, bool raiseEvents, int32_t flag)
{
    if (m_customUnitString && *m_customUnitString == text)
        return;
    const ZData::UnitType oldBase = m_baseUnit;
    // The first custom text also switches both units to the user-defined code. Later texts replace
    // the string alone, because the units already have that code.
    if (!m_customUnitString) {
        m_customUnitString = std::make_unique<QString>();
        m_baseUnit = m_defaultUnit = ZData::UserDefinedUnit;
    }
    *m_customUnitString = text;
    if (!raiseEvents)
        return;
    // When one custom text replaces another, both units in the arguments are the user-defined
    // code; the event still goes out because the shown text has changed.
    ZData::ZUnitChangedEventArgs args(oldBase, m_defaultUnit, flag);
    RaiseBaseUnitChanged(args);
    RaiseUnitChanged(args);
}

void ZDataSource::GetAvailableUnits(ZData::IDataSource::UnitList& units) const
{
    units.clear();
    // A custom unit offers itself as the one choice; other units offer what the registry lists for
    // their group.
    if (m_defaultUnit == ZData::UserDefinedUnit && m_customUnitString) {
        units.append({ZData::UserDefinedUnit, *m_customUnitString});
        return;
    }
    ZUnitRegistry::UnitsInGroup(m_defaultUnit, units);
}

void ZDataSource::ChangeGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                                           int32_t flag)
{
    // The permission check lives here; SetGenericTypeAndUnit applies its values without one. A
    // refused change is dropped silently.
    if (CanSetGenericType() && CanSetUnit())
        SetGenericTypeAndUnit(genericType, unit, alsoDefaultUnit, true, flag);
}

void ZDataSource::SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag)
{
    if (!CanSetGenericType() || !CanSetCustomUnit())
        return;
    // Stored before SetCustomUnit raises its events, so handlers of the unit change already see
    // the new type.
    m_genericType = genericType;
    SetCustomUnit(unit, true, flag);
}

void ZDataSource::SetGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                                        bool raiseEvents, int32_t flag)
{
    m_customUnitString.reset();
    const int32_t oldType = m_genericType;
    const ZData::UnitType oldBase = m_baseUnit;
    m_genericType = genericType;
    // The default unit is looked at inside this block, so nothing about the units changes when the
    // base unit stays the same. With alsoDefaultUnit false, a new base unit leaves the default
    // unit alone.
    if (unit != m_baseUnit) {
        m_baseUnit = unit;
        const ZData::UnitType oldDefault = m_defaultUnit;
        const bool defaultChanged = alsoDefaultUnit && unit != m_defaultUnit;
        if (defaultChanged)
            m_defaultUnit = unit;
        if (raiseEvents) {
            // Both units are stored before the first of the two events, so a base-unit handler
            // does not see a half-made change.
            ZData::ZUnitChangedEventArgs baseArgs(oldBase, unit, flag);
            RaiseBaseUnitChanged(baseArgs);
            if (defaultChanged) {
                ZData::ZUnitChangedEventArgs defaultArgs(oldDefault, unit, flag);
                RaiseUnitChanged(defaultArgs);
            }
        }
    }
    ZDataRepository* repository = ZDataRepository::Instance();
    // Goes out regardless of raiseEvents and even if the type and unit are unchanged. The
    // arguments carry the old type and base unit; the new ones can be read from the source. With
    // no handlers the arguments are not built.
    if (repository && repository->DataSourceGenericTypeUnitChanged.GetHandlerCount() > 0) {
        ZData::ZDataSourceGenericTypeUnitChangedArgs args(*GetIDataSource(), oldType, oldBase);
        repository->DataSourceGenericTypeUnitChanged.Raise(*repository, args);
    }
}

void ZDataSource::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    if (!(formatter != m_numberFormatter))
        return;
    // A full copy is needed, since the event carries the old format next to the new one after the
    // member has been overwritten.
    const ZNumberFormatter old = m_numberFormatter;
    m_numberFormatter = formatter;
    ZData::ZNumberFormatterChangedEventArgs args(old, m_numberFormatter);
    RaiseNumberFormatterChanged(args);
}

// ---- references -------------------------------------------------------------------

int32_t ZDataSource::AddReference()
{
    // A plain counter without locking. Neither this function nor ReleaseReference destroys the
    // object; both return the count for the caller to act on.
    return ++m_referenceCount;
}

int32_t ZDataSource::ReleaseReference()
{
    // The count stops at zero, so one release too many returns 0 and a following AddReference
    // gives 1.
    if (m_referenceCount > 0)
        --m_referenceCount;
    return m_referenceCount;
}

// ---- relationships ------------------------------------------------------------------

void ZDataSource::AddRelationship(int32_t relationshipType, int32_t dataSourceType, const QUuid& euid)
{
    const Relationship record{relationshipType, dataSourceType, euid};
    // An equal record is neither stored twice nor given another handler.
    if (std::find(m_relationships.begin(), m_relationships.end(), record) != m_relationships.end())
        return;
    m_relationships.push_back(record);
    ZDataRepository* repository = ZDataRepository::Instance();
    // The record is kept whether or not the repository finds the source; the handler needs a live
    // object to attach to.
    if (ZData::IDataSource* related = repository ? repository->FindDataSource(euid) : nullptr)
        related->DataSourceDeleted.AddHandler(MakeDelegate(this, &ZDataSource::OnRelatedSourceDeleted));
}

// Takes every record with this id out of one list and appends it to the other in the same order,
// or discards it when the target is null. Moving A from A, B, A leaves B and appends A twice. The
// result tells whether anything matched.
bool ZDataSource::MoveRecords(std::vector<Relationship>& from, std::vector<Relationship>* to,
                              const QUuid& euid)
{
    bool moved = false;
    for (auto it = from.begin(); it != from.end();) {
        if (it->dataSourceId != euid) {
            ++it;
            continue;
        }
        if (to)
            to->push_back(*it);
        // The record is copied to the target first because erase destroys it; erase returns the
        // next position, so the loop must not advance as well.
        it = from.erase(it);
        moved = true;
    }
    return moved;
}

// Every record of the deleted source moves: a relationship to a source that
// is gone is neither listed nor saved, whichever type it has.
void ZDataSource::OnRelatedSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args)
{
    const QUuid euid = sender.GetEUID();
    const bool canUndelete = args.GetCanUndelete();
    // An undoable deletion parks the records and starts listening for the undeletion. A final one
    // discards them, and no undelete handler is needed.
    if (MoveRecords(m_relationships, canUndelete ? &m_suspendedRelationships : nullptr, euid)) {
        if (canUndelete)
            sender.DataSourceUndeleted.AddHandler(MakeDelegate(this, &ZDataSource::OnRelatedSourceUndeleted));
        return;
    }
    // Reached when no live record matched, as when an undoable deletion is later made final: the
    // parked records can no longer come back and are dropped.
    if (!canUndelete)
        MoveRecords(m_suspendedRelationships, nullptr, euid);
}

void ZDataSource::OnRelatedSourceUndeleted(ZData::IDataSource& sender, ZData::ZDataSourceUndeletedEventArgs&)
{
    // The undelete handler is attached again at the next undoable deletion, so it is taken off
    // here. The deleted handler stays, which lets the same source be suspended more than once.
    if (MoveRecords(m_suspendedRelationships, &m_relationships, sender.GetEUID()))
        sender.DataSourceUndeleted.RemoveHandler(MakeDelegate(this, &ZDataSource::OnRelatedSourceUndeleted));
}

QList<QUuid> ZDataSource::GetRelationshipIDsByType(int32_t relationshipType, bool suspended) const
{
    QList<QUuid> ids;
    for (const Relationship& record : suspended ? m_suspendedRelationships : m_relationships) {
        if (record.relationshipType == relationshipType)
            ids.append(record.dataSourceId);
    }
    return ids;
}

QList<QUuid> ZDataSource::GetRelationshipIDs(int32_t relationshipType, int32_t dataSourceType) const
{
    QList<QUuid> ids;
    // Searches the live list alone; suspended relationships can be reached through
    // GetRelationshipIDsByType.
    for (const Relationship& record : m_relationships) {
        if (record.relationshipType == relationshipType && record.dataSourceType == dataSourceType)
            ids.append(record.dataSourceId);
    }
    return ids;
}

// ---- persistence --------------------------------------------------------------------

bool ZDataSource::ShouldLoadNames() const
{
    // The locale setting overrides the rules by source type below.
    if (ZLocaleSettings::GetInstance().GetReadStoredNames())
        return true;
    const int32_t type = GetDataSourceType();
    if (type == kSensorMeasurementType) {
        bool useStored = false;
        // The call answers whether there is a name source and sets useStored; both must be true
        // for the stored names to be taken. The cast is needed because GetIDataSource is called
        // from a const function.
        return const_cast<ZDataSource*>(this)->GetIDataSource()->GetNameSource(useStored) ? useStored : false;
    }
    // Time sources and experimental constants keep the names they already have instead of those in
    // the document.
    return type != kTimeType && type != ExperimentalConstantType;
}

void ZDataSource::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("MeasurementName"), GetMeasurementName());
    element.setAttribute(QStringLiteral("LongName"), GetLongName());
    element.setAttribute(QStringLiteral("ShortName"), GetShortName());
    element.setAttribute(QStringLiteral("SymbolName"), GetSymbolName());
    WriteBoolAttribute(element, QStringLiteral("ShowMeasurementSymbol"), m_showMeasurementSymbol);
    WriteIntAttribute(element, QStringLiteral("BaseUnit"), m_baseUnit);
    WriteIntAttribute(element, QStringLiteral("DefaultUnit"), m_defaultUnit);
    WriteIntAttribute(element, QStringLiteral("NamingConvention"), m_namingConvention);
    element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
    WriteIntAttribute(element, QStringLiteral("GenericType"), m_genericType);
    if (m_genericType == CustomGenericType)
        element.setAttribute(QStringLiteral("CustomGenMeasTypeString"), m_customGenericTypeString);
    WriteBoolAttribute(element, QStringLiteral("Visible"), m_visible);
    if (m_customUnitString)
        element.setAttribute(QStringLiteral("CustomUnitString"), *m_customUnitString);
    WriteBoolAttribute(element, QStringLiteral("ShowUnits"), m_showUnits);
    WriteDoubleAttribute(element, QStringLiteral("DefaultMinimumDisplayValue"), m_defaultMinimumDisplayValue);
    WriteDoubleAttribute(element, QStringLiteral("DefaultMaximumDisplayValue"), m_defaultMaximumDisplayValue);
    WriteDoubleAttribute(element, QStringLiteral("DefaultAccuracy"), m_defaultAccuracy);
    WriteBoolAttribute(element, QStringLiteral("UsePreferredColor"), m_usePreferredColor);
    // Written as an unsigned number: a colour such as 0xFF000000 is 4278190080, above the signed
    // 32-bit limit of 2147483647. Load reads it back with toUInt for the same reason.
    element.setAttribute(QStringLiteral("PreferredColor"), QString::number(m_preferredColor));
    WriteIntAttribute(element, QStringLiteral("AccuracyType"), m_accuracyType);
    // The attribute names are the same in both branches, but this one holds ids and the other
    // numbers, so AccuracyType must be saved with them.
    if (m_accuracyType == kTokenAccuracyType) {
        element.setAttribute(QStringLiteral("MinAccuracy"), m_minAccuracyToken.GetEUID().toString());
        element.setAttribute(QStringLiteral("MaxAccuracy"), m_maxAccuracyToken.GetEUID().toString());
    } else {
        WriteDoubleAttribute(element, QStringLiteral("MinAccuracy"), GetMinAccuracy(m_accuracyType));
        WriteDoubleAttribute(element, QStringLiteral("MaxAccuracy"), GetMaxAccuracy(m_accuracyType));
    }
    SaveNumberFormatter(element, kFormatterElement, m_numberFormatter);
    // One child element per live relationship; suspended ones are not written.
    for (const Relationship& record : m_relationships) {
        QDomElement child = CreateChildElement(element, kRelationshipElement);
        WriteIntAttribute(child, QStringLiteral("RelationshipType"), record.relationshipType);
        WriteIntAttribute(child, QStringLiteral("RelationshipDataSourceType"), record.dataSourceType);
        child.setAttribute(QStringLiteral("RelationshipDataSourceID"), record.dataSourceId.toString());
    }
}

void ZDataSource::LoadNames(const QDomElement& element)
{
    bool isVirtual = false;
    if (GetDataSourceType() == kSensorMeasurementType)
        ReadBoolAttribute(element, QStringLiteral("MeasurementIsVirtual"), isVirtual);
    // A sensor measurement marked as virtual takes its stored names even where ShouldLoadNames
    // would refuse them.
    if (!isVirtual && !ShouldLoadNames())
        return;
    // These go through the setters, so the repository and listeners learn of each name that
    // differs. A missing attribute reads as an empty string and clears the name.
    SetLongName(element.attribute(QStringLiteral("LongName")));
    SetShortName(element.attribute(QStringLiteral("ShortName")));
    SetSymbolName(element.attribute(QStringLiteral("SymbolName")));
    m_measurementName = element.attribute(QStringLiteral("MeasurementName"));
}

void ZDataSource::LoadAccuracy(const QDomElement& element)
{
    if (HasAttribute(element, QStringLiteral("DefaultAccuracy")))
        SetDefaultAccuracy(ReadDouble(element, QStringLiteral("DefaultAccuracy"), m_defaultAccuracy));
    // Without a type the bounds could not be interpreted, so the existing type and bounds stay as
    // they are.
    if (!HasAttribute(element, QStringLiteral("AccuracyType")))
        return;
    // Must come before the bounds, since the type now in force decides whether they are read as
    // ids or as numbers.
    SetAccuracyType(ReadInteger(element, QStringLiteral("AccuracyType"), m_accuracyType));
    if (GetAccuracyType() == kTokenAccuracyType) {
        const QUuid maxId = ReadId(element, QStringLiteral("MaxAccuracy"), m_maxAccuracyToken.GetEUID());
        const QUuid minId = ReadId(element, QStringLiteral("MinAccuracy"), m_minAccuracyToken.GetEUID());
        // The document holds just the source ids, so the tokens are rebuilt with a null data-set
        // id.
        SetMaxAccuracyToken(ZDataToken(maxId, QUuid(), 0, -1));
        SetMinAccuracyToken(ZDataToken(minId, QUuid(), 0, -1));
    } else {
        SetMaxAccuracy(ReadDouble(element, QStringLiteral("MaxAccuracy"), 0.0), m_accuracyType);
        SetMinAccuracy(ReadDouble(element, QStringLiteral("MinAccuracy"), 0.0), m_accuracyType);
    }
}

void ZDataSource::LoadRelationships(const QDomElement& element)
{
    for (QDomElement child = element.firstChildElement(kRelationshipElement); !child.isNull();
         child = child.nextSiblingElement(kRelationshipElement)) {
        if (!child.hasAttribute(QStringLiteral("RelationshipDataSourceID")))
            continue;
        const QUuid id(child.attribute(QStringLiteral("RelationshipDataSourceID")));
        if (id.isNull()) {
            qWarning().noquote() << QStringLiteral(
                "ZDataSource::Load: relationship without a readable source id skipped");
            continue;
        }
        // A type that is missing or unreadable becomes -1, and the record is kept because its
        // source id is usable.
        m_relationships.push_back({ReadInteger(child, QStringLiteral("RelationshipType"), -1),
                                   ReadInteger(child, QStringLiteral("RelationshipDataSourceType"), -1), id});
    }
}

void ZDataSource::Load(const QDomElement& element)
{
    LoadNames(element);
    const int32_t storedType = ReadInteger(element, QStringLiteral("GenericType"), 0);
    // A document with type 71 loads as type 34, and the next Save writes 34.
    m_genericType = storedType == kRetiredGenericType ? kReplacingGenericType : storedType;
    if (storedType == CustomGenericType && element.hasAttribute(QStringLiteral("CustomGenMeasTypeString")))
        m_customGenericTypeString = element.attribute(QStringLiteral("CustomGenMeasTypeString"));
    // Garbled text keeps the current id, but a document without the attribute sets the id to null.
    m_euid = ReadId(element, QStringLiteral("EUID"), m_euid);
    // Set directly, not through SetCustomUnit, which would also switch the units; those are read
    // separately below.
    if (element.hasAttribute(QStringLiteral("CustomUnitString")))
        m_customUnitString = std::make_unique<QString>(element.attribute(QStringLiteral("CustomUnitString")));
    else
        m_customUnitString.reset();
    // A missing attribute turns the symbol off, whereas a missing ShowUnits further down leaves
    // that setting unchanged.
    bool showSymbol = false;
    ReadBoolAttribute(element, QStringLiteral("ShowMeasurementSymbol"), showSymbol);
    SetShowMeasurementSymbol(showSymbol);
    ReadBoolAttribute(element, QStringLiteral("Visible"), m_visible);
    // Read before the default unit, because SetDefaultUnit looks at the base unit to decide
    // whether it must follow.
    m_baseUnit = ReadInteger(element, QStringLiteral("BaseUnit"), m_baseUnit);
    SetDefaultUnit(ReadInteger(element, QStringLiteral("DefaultUnit"), 0));
    SetNamingConvention(ReadInteger(element, QStringLiteral("NamingConvention"), 0));
    bool showUnits = m_showUnits;
    if (ReadBoolAttribute(element, QStringLiteral("ShowUnits"), showUnits))
        SetShowUnits(showUnits);
    SetDefaultMinimumDisplayValue(ReadDouble(element, QStringLiteral("DefaultMinimumDisplayValue"), 0.0));
    SetDefaultMaximumDisplayValue(ReadDouble(element, QStringLiteral("DefaultMaximumDisplayValue"), 0.0));
    LoadAccuracy(element);
    // Starts from a fresh formatter, so settings of the format held before the load do not mix
    // with those read from the document.
    ZNumberFormatter formatter;
    LoadNumberFormatter(element, kFormatterElement, formatter);
    SetNumberFormatter(formatter);
    // Cleared first, so a document without colour attributes ends with no preferred colour instead
    // of keeping the earlier one.
    m_usePreferredColor = false;
    m_preferredColor = NoColor;
    ReadBoolAttribute(element, QStringLiteral("UsePreferredColor"), m_usePreferredColor);
    if (HasAttribute(element, QStringLiteral("PreferredColor"))) {
        bool ok = false;
        const uint color = element.attribute(QStringLiteral("PreferredColor")).toUInt(&ok, 10);
        if (ok)
            m_preferredColor = color;
        else
            LogUnreadable(element, QStringLiteral("PreferredColor"));
    }
    LoadRelationships(element);
}

void ZDataSource::RaiseTypeChangingOf(const QUuid& sourceId, int32_t newType)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(sourceId) : nullptr;
    if (!source)
        return;
    // The event is raised on this source but describes the one named by sourceId, so handlers must
    // take the affected source from the token. An id the repository does not find raises nothing.
    ZData::ZDataSourceTypeChangingArgs args(source->GetDataToken(), newType);
    RaiseDataSourceTypeChanging(args);
}
