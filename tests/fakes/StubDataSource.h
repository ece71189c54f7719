/*
 * Answers a data source's interface from plain member fields, so that code expecting a real source
 * can run against it. Some setters write a field that the matching getter reads back, while other
 * getters answer a fixed constant and their setters drop what they receive. The custom unit
 * methods and the run queries pass through shared virtual methods, so a subclass that overrides
 * one of those also changes its callers. A base unit and a default unit are kept apart, and each
 * method that changes units decides which of them moves. The flags and the deleted events are
 * independent, so a caller that needs both must drive both.
 */
#pragma once

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Values/ZDataToken.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>

// A data source that only keeps what it is given: its kind, EUID, names,
// units, flags and relationships, with every query answering the stored
// value and no setter reaching anything else. Its deleted and undeleted
// notices raise the interface's events. The template argument is the public
// interface it implements (IDataSource, or a kind's interface deriving from
// it); fakes and the stand-ins of benchmarks and fuzz targets derive from it
// and override what they observe.
template <class Interface = ZData::IDataSource>
class StubDataSource : public Interface, public ZData::IRepositorySource
{
public:
    // Only the kind, the EUID and the data group must be given. The other fields start from the
    // defaults at their declarations or are default-constructed, so the names stay empty until
    // somebody sets them.
    StubDataSource(int32_t type, const QUuid& euid, int32_t dataGroup)
        : m_type(type), m_euid(euid), m_dataGroup(dataGroup)
    {
    }

    // ISavable: nothing is saved or read unless a subclass says so.
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}

    // IDataSource
    ZDataToken GetDataToken() const override { return ZDataToken(m_euid, QUuid(), m_type, m_unit); }
    int32_t GetDataSourceType() const override { return m_type; }
    int32_t GetSourceClass() const override { return 1; }
    int32_t GetSourceState() const override { return 1; }
    QUuid GetEUID() const override { return m_euid; }
    int32_t GetGenericType() const override { return m_genericType; }
    bool IsEditable() const override { return false; }
    bool IsVisible() const override { return m_visible; }
    // Leaves the hidden flag alone: after SetHidden(true), SetVisible(true) makes IsVisible and
    // IsHidden both answer true. Only SetHidden moves the two together.
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsHidden() const override { return m_internal; }
    // Returns the new visibility, neither the hidden state nor a success flag: SetHidden(true)
    // returns false and SetHidden(false) returns true. Unhiding also overrides an earlier
    // SetVisible(false).
    bool SetHidden(bool hidden) override
    {
        m_internal = hidden;
        m_visible = !hidden;
        return m_visible;
    }
    bool IsValid() const override { return true; }
    bool GetNameSource(bool& useStoredNames) const override
    {
        // The out parameter is written even though the answer is false, so the caller never reads
        // an uninitialized flag.
        useStoredNames = false;
        return false;
    }
    int32_t GetDataGroup() const override { return m_dataGroup; }
    QString GetCustomGenericTypeString() const override { return QString(); }
    void SetCustomGenericTypeString(const QString&) override {}
    // Picks the name through the virtual getters, so a subclass that overrides GetSymbolName, for
    // instance, changes the display name as well. The second argument has no effect.
    QString GetDisplayName(int32_t convention, int32_t) const override
    {
        switch (convention) {
        case ZData::NamingConventionID::ShortName:
            return this->GetShortName();
        case ZData::NamingConventionID::LongName:
            return this->GetDisplayLongName();
        case ZData::NamingConventionID::SymbolName:
            return this->GetSymbolName();
        case ZData::NamingConventionID::MeasurementName:
            return this->GetMeasurementName();
        // Any convention outside the four cases lands here, and the result is empty unless a
        // subclass overrides GetGenericTypeName.
        default:
            return this->GetGenericTypeName();
        }
    }
    QString GetGenericTypeName() const override { return QString(); }
    QString GetMeasurementName() const override { return m_name; }
    QString GetLongName() const override { return m_name; }
    QString GetDisplayLongName() const override { return m_name; }
    // The measurement, long and display long names share this field, so one call changes all three
    // answers and also what IsLongName matches.
    void SetLongName(const QString& name) override { m_name = name; }
    QString GetShortName() const override { return m_shortName; }
    QString GetDisplayShortName() const override { return m_shortName; }
    void SetShortName(const QString& name) override { m_shortName = name; }
    QString GetSymbolName() const override { return m_symbol; }
    QString GetDisplaySymbolName() const override { return m_symbol; }
    void SetSymbolName(const QString& name) override { m_symbol = name; }
    void SetShowMeasurementSymbol(bool) override {}
    bool GetShowMeasurementSymbol() const override { return false; }
    QString GetChannelIDName() const override { return QString(); }
    bool GetShowChannelIDName() const override { return false; }
    void SetShowChannelIDName(bool) override {}
    int32_t GetNamingConvention() const override { return m_convention; }
    void SetNamingConvention(int32_t convention) override { m_convention = convention; }
    void SetShowUnits(bool) override {}
    bool GetShowUnits() const override { return true; }
    QString GetUnitName() const override { return m_unitName; }
    ZData::UnitType GetBaseUnit() const override { return m_baseUnit; }
    ZData::UnitType GetDefaultUnit() const override { return m_unit; }
    void SetDefaultUnit(ZData::UnitType unit) override { m_unit = unit; }
    bool CanSetCustomUnit() const override { return true; }
    // Changes more than the text: SetCustomUnit also switches the base and the default unit to the
    // user-defined one.
    void SetCustomUnitString(const QString& text, int32_t flag) override { SetCustomUnit(text, true, flag); }
    // Clears the caller's list instead of leaving it alone, so entries from an earlier query
    // cannot pass for units of this source.
    void GetAvailableUnits(ZData::IDataSource::UnitList& units) const override { units.clear(); }
    bool CanSetGenericType() const override { return true; }
    bool CanSetUnit() const override { return true; }
    void ChangeGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                                  int32_t flag) override
    {
        // The fixed true fills an argument that SetGenericTypeAndUnit ignores here; an override in
        // a subclass does receive it.
        SetGenericTypeAndUnit(genericType, unit, alsoDefaultUnit, true, flag);
    }
    // Stores the type itself and leaves the unit to SetCustomUnit, so both units end up
    // user-defined whatever they were before.
    void SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag) override
    {
        m_genericType = genericType;
        SetCustomUnit(unit, true, flag);
    }
    void SetNumberFormatter(const ZNumberFormatter& formatter) override { m_formatter = formatter; }
    ZNumberFormatter GetNumberFormatter() const override { return m_formatter; }
    // Returns the count after the increment, so the first call on a new stub gives 1.
    int32_t AddReference() override { return ++m_useCount; }
    int32_t ReleaseReference() override
    {
        // The count stops at zero: releases from 2 give 1, 0 and then 0 again. Reaching zero
        // deletes nothing, so the lifetime stays with whoever created the stub.
        m_useCount = m_useCount > 0 ? m_useCount - 1 : 0;
        return m_useCount;
    }
    int32_t GetReferenceCount() const override { return m_useCount; }
    bool IsVariable() const override { return true; }
    bool IsSelectable() const override { return true; }
    bool GetDataSetsTrackRuns() const override { return m_tracksRuns; }
    bool IsCalculated() const override { return false; }
    double GetPrecision() const override { return 0.0; }
    // Stays at this value after SetDefaultAccuracy, which drops its argument; a test that needs
    // another accuracy must override the getter.
    double GetDefaultAccuracy() const override { return 1e-6; }
    void SetDefaultAccuracy(double) override {}
    double GetDefaultMinimumDisplayValue() const override { return 0.0; }
    void SetDefaultMinimumDisplayValue(double) override {}
    double GetDefaultMaximumDisplayValue() const override { return 10.0; }
    void SetDefaultMaximumDisplayValue(double) override {}
    void ResetDisplayDefaults() override {}
    int32_t GetAccuracyType() const override { return 0; }
    void SetAccuracyType(int32_t) override {}
    void SetMinAccuracy(double, int32_t) override {}
    void SetMaxAccuracy(double, int32_t) override {}
    double GetMinAccuracy(int32_t) const override { return 0.0; }
    double GetMaxAccuracy(int32_t) const override { return 0.0; }
    ZDataToken GetMinAccuracyToken() const override { return ZDataToken(); }
    void SetMinAccuracyToken(const ZDataToken&) override {}
    ZDataToken GetMaxAccuracyToken() const override { return ZDataToken(); }
    void SetMaxAccuracyToken(const ZDataToken&) override {}
    void NotifyErrorChanged() override {}
    QUuid GetSuccessorID() const override { return m_successor; }
    QUuid GetPredecessorID() const override { return m_predecessor; }
    bool GetUsePreferredColor() const override { return m_usesPreferredColor; }
    void SetUsePreferredColor(bool use) override { m_usesPreferredColor = use; }
    quint32 GetPreferredColor() const override { return m_preferredColor; }
    void SetPreferredColor(quint32 color) override { m_preferredColor = color; }

    // IRepositorySource
    bool IsDeleted() const override { return m_deleted; }
    // Sets the flag without raising an event. RaiseDataSourceDeleted in turn raises the event
    // without setting the flag, so a full deletion takes both calls.
    void SetDeleted(bool deleted) override { m_deleted = deleted; }
    bool IsPersistent() const override { return m_persistent; }
    bool GetSavedMark() const override { return m_written; }
    void SetSavedMark(bool mark) override { m_written = mark; }
    // The comparison is exact and case-sensitive. While the name is unset, an empty string
    // matches.
    bool IsLongName(const QString& name) const override { return name == m_name; }
    bool IsShortName(const QString& name) const override { return name == m_shortName; }
    bool IsSymbolName(const QString& name) const override { return name == m_symbol; }
    void BeginTeardown() override { m_removing = true; }
    // Asks the virtual getter rather than m_tracksRuns, so overriding GetDataSetsTrackRuns alone
    // keeps the creation and deletion answers in step with it.
    bool GetDataSetCreationFollowsRuns() const override { return this->GetDataSetsTrackRuns(); }
    bool GetDataSetDeletionFollowsRuns() const override { return this->GetDataSetsTrackRuns(); }
    void SetGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit, bool,
                               int32_t) override
    {
        m_genericType = genericType;
        m_baseUnit = unit;
        // Without the flag the two units can part: starting from -1 and -1, unit 5 gives base unit
        // 5 and leaves the default unit at -1. The unit text is untouched either way.
        if (alsoDefaultUnit)
            m_unit = unit;
    }
    void SetCustomUnit(const QString& text, bool, int32_t) override
    {
        m_unitName = text;
        // Both units move together, so the base unit cannot keep a standard unit that contradicts
        // the custom text.
        m_baseUnit = m_unit = ZData::UserDefinedUnit;
    }
    void AddRelationship(int32_t type, int32_t, const QUuid& euid) override
    {
        // Other relationship types are dropped without notice, and an EUID already present is not
        // added again: adding A, B, A leaves A, B in that order.
        if (type == ZData::IDataSource::DependantRelationship && !m_dependants.contains(euid))
            m_dependants.append(euid);
    }
    QList<QUuid> GetRelationshipIDsByType(int32_t type, bool) const override
    {
        // The list is returned by value, so a caller may add relationships while it walks the
        // result. Types that are not stored give an empty list.
        return type == ZData::IDataSource::DependantRelationship ? m_dependants : QList<QUuid>();
    }
    void SetSuccessorID(const QUuid& euid) override { m_successor = euid; }
    void SetPredecessorID(const QUuid& euid) override { m_predecessor = euid; }
    void RaiseDataSourceDeleted(ZData::ZDataSourceDeletedEventArgs& args) override
    {
        // The event belongs to the template's base class, so it must be named through this-> to be
        // found. With no handler connected the call does nothing and args stays as it was.
        if (this->DataSourceDeleted.GetHandlerCount() > 0)
            this->DataSourceDeleted.Raise(*this, args);
    }
    void RaiseDataSourceUndeleted(ZData::ZDataSourceUndeletedEventArgs& args) override
    {
        if (this->DataSourceUndeleted.GetHandlerCount() > 0)
            this->DataSourceUndeleted.Raise(*this, args);
    }

    // Open to the test or program that drives it, which fills and inspects them.
    int32_t m_type;
    QUuid m_euid;
    int32_t m_dataGroup;
    QString m_name, m_shortName, m_symbol, m_unitName;
    // GetDisplayName does not read this field; it goes by the convention passed to it.
    int32_t m_convention = ZData::NamingConventionID::LongName;
    int32_t m_genericType = 0;
    // The default unit, which is also the one that GetDataToken puts into the token.
    // SetDefaultUnit changes it without touching the base unit.
    ZData::UnitType m_unit = -1;
    ZData::UnitType m_baseUnit = -1;
    ZNumberFormatter m_formatter;
    bool m_visible = true;
    bool m_internal = false;
    // The interface has no setter for this here, so a test that wants a non-persistent source
    // assigns the field directly.
    bool m_persistent = true;
    bool m_deleted = false;
    bool m_written = false;
    // Set by BeginTeardown and never reset in this class; a test reads the field itself to see
    // that teardown began.
    bool m_removing = false;
    bool m_tracksRuns = true;
    int32_t m_useCount = 0;
    QList<QUuid> m_dependants;
    QUuid m_successor, m_predecessor;
    bool m_usesPreferredColor = true;
    quint32 m_preferredColor = 0xFF00FF00u;
};
