/*
 * Makes one object answer for two base classes that declare the same operations. A call arriving
 * through either line lands on the override here, which passes it to Base by qualified name, so
 * state such as names, units and the reference count lives once, in Base. Events run the other
 * way: the Raise methods hand their arguments to the event members of Interface, with this object
 * as sender. The destructor and AnnounceDestruction share a flag that keeps the final deleted
 * event to one raise per object.
 */
#pragma once

#include "DataSources/Bases/ZDataSource.h"
#include "DataStore/Contracts/IDataSource.h"

#include <QDebug>

// Joins a source's implementation line (Base: ZDataSource or a class derived
// from it) with its public interface (Interface: ZData::IDataSource or a
// kind's interface derived from it). Every interface operation forwards to
// the implementation operation of the same name, so that a kind overriding
// one overrides it for both lines; the operations of the interface alone get
// their common answers; the events are raised on the interface, with the
// interface as sender, when they have subscribers. A kind derives from it and
// adds its type, class, state, capabilities and run tracking. Destroying the
// source raises its deleted event (for good) while the interface still lives
// (see AnnounceDestruction).
template <class Interface, class Base = ZDataSource>
class ZDataSourceWithInterface : public Base, public Interface
{
public:
    // All arguments go to Base, while Interface is default-constructed after it. While the Base
    // constructor runs, neither Interface nor its events exist yet, and a virtual call made there
    // does not reach the overrides of this class or of a kind.
    template <class... Args>
    explicit ZDataSourceWithInterface(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    // When this body runs, the kind's own part is already destroyed, so virtual calls made by a
    // subscriber end in the versions here and no longer in the kind's overrides. Interface goes
    // next and Base last, which is why the event cannot wait for the destructor of Base.
    ~ZDataSourceWithInterface() override { AnnounceDestruction(); }

    // The conversion from this adjusts the pointer to the Interface part, which need not share its
    // address with the Base part. Code that holds a Base pointer has to come through here, not
    // through a reinterpreting cast.
    ZData::IDataSource* GetIDataSource() override { return this; }

    // ISavable
    void Save(QDomElement& element) override { Base::Save(element); }
    void Load(const QDomElement& element) override { Base::Load(element); }

    // ZData::IDataSource, forwarded.
    ZDataToken GetDataToken() const override { return Base::GetDataToken(); }
    // The Base:: qualifier matters in each forwarder. Without it the call would be virtual again,
    // find this same override and recurse until the stack runs out.
    QUuid GetEUID() const override { return Base::GetEUID(); }
    int32_t GetGenericType() const override { return Base::GetGenericType(); }
    bool IsEditable() const override { return Base::IsEditable(); }
    bool IsVisible() const override { return Base::IsVisible(); }
    void SetVisible(bool visible) override { Base::SetVisible(visible); }
    int32_t GetDataGroup() const override { return Base::GetDataGroup(); }
    QString GetCustomGenericTypeString() const override { return Base::GetCustomGenericTypeString(); }
    void SetCustomGenericTypeString(const QString& text) override { Base::SetCustomGenericTypeString(text); }
    QString GetDisplayName(int32_t convention, int32_t flags) const override
    {
        return Base::GetDisplayName(convention, flags);
    }
    QString GetGenericTypeName() const override { return Base::GetGenericTypeName(); }
    QString GetMeasurementName() const override { return Base::GetMeasurementName(); }
    QString GetLongName() const override { return Base::GetLongName(); }
    QString GetDisplayLongName() const override { return Base::GetDisplayLongName(); }
    void SetLongName(const QString& name) override { Base::SetLongName(name); }
    QString GetShortName() const override { return Base::GetShortName(); }
    QString GetDisplayShortName() const override { return Base::GetDisplayShortName(); }
    void SetShortName(const QString& name) override { Base::SetShortName(name); }
    QString GetSymbolName() const override { return Base::GetSymbolName(); }
    QString GetDisplaySymbolName() const override { return Base::GetDisplaySymbolName(); }
    void SetSymbolName(const QString& name) override { Base::SetSymbolName(name); }
    void SetShowMeasurementSymbol(bool show) override { Base::SetShowMeasurementSymbol(show); }
    bool GetShowMeasurementSymbol() const override { return Base::GetShowMeasurementSymbol(); }
    QString GetChannelIDName() const override { return Base::GetChannelIDName(); }
    bool GetShowChannelIDName() const override { return Base::GetShowChannelIDName(); }
    void SetShowChannelIDName(bool show) override { Base::SetShowChannelIDName(show); }
    int32_t GetNamingConvention() const override { return Base::GetNamingConvention(); }
    void SetNamingConvention(int32_t convention) override { Base::SetNamingConvention(convention); }
    void SetShowUnits(bool show) override { Base::SetShowUnits(show); }
    bool GetShowUnits() const override { return Base::GetShowUnits(); }
    QString GetUnitName() const override { return Base::GetUnitName(); }
    ZData::UnitType GetBaseUnit() const override { return Base::GetBaseUnit(); }
    ZData::UnitType GetDefaultUnit() const override { return Base::GetDefaultUnit(); }
    void SetDefaultUnit(ZData::UnitType unit) override { Base::SetDefaultUnit(unit); }
    void SetCustomUnitString(const QString& text, int32_t flag) override
    {
        Base::SetCustomUnitString(text, flag);
    }
    // The caller owns the list and Base writes straight into it, as it is passed on by reference
    // without a copy.
    void GetAvailableUnits(ZData::IDataSource::UnitList& units) const override
    {
        Base::GetAvailableUnits(units);
    }
    void ChangeGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                                  int32_t flag) override
    {
        Base::ChangeGenericTypeAndUnit(genericType, unit, alsoDefaultUnit, flag);
    }
    void SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag) override
    {
        Base::SetCustomGenericTypeAndUnit(genericType, unit, flag);
    }
    void SetNumberFormatter(const ZNumberFormatter& formatter) override
    {
        Base::SetNumberFormatter(formatter);
    }
    ZNumberFormatter GetNumberFormatter() const override { return Base::GetNumberFormatter(); }
    // Both lines work on the one count in Base, so a reference taken through the interface may be
    // given back through a Base pointer, and the number returned covers the holders of both kinds.
    int32_t AddReference() override { return Base::AddReference(); }
    int32_t ReleaseReference() override { return Base::ReleaseReference(); }
    int32_t GetReferenceCount() const override { return Base::GetReferenceCount(); }
    double GetDefaultAccuracy() const override { return Base::GetDefaultAccuracy(); }
    void SetDefaultAccuracy(double accuracy) override { Base::SetDefaultAccuracy(accuracy); }
    double GetDefaultMinimumDisplayValue() const override { return Base::GetDefaultMinimumDisplayValue(); }
    void SetDefaultMinimumDisplayValue(double value) override { Base::SetDefaultMinimumDisplayValue(value); }
    double GetDefaultMaximumDisplayValue() const override { return Base::GetDefaultMaximumDisplayValue(); }
    void SetDefaultMaximumDisplayValue(double value) override { Base::SetDefaultMaximumDisplayValue(value); }
    void ResetDisplayDefaults() override { Base::ResetDisplayDefaults(); }
    int32_t GetAccuracyType() const override { return Base::GetAccuracyType(); }
    void SetAccuracyType(int32_t type) override { Base::SetAccuracyType(type); }
    void SetMinAccuracy(double value, int32_t accuracyType) override
    {
        Base::SetMinAccuracy(value, accuracyType);
    }
    void SetMaxAccuracy(double value, int32_t accuracyType) override
    {
        Base::SetMaxAccuracy(value, accuracyType);
    }
    double GetMinAccuracy(int32_t accuracyType) const override { return Base::GetMinAccuracy(accuracyType); }
    double GetMaxAccuracy(int32_t accuracyType) const override { return Base::GetMaxAccuracy(accuracyType); }
    ZDataToken GetMinAccuracyToken() const override { return Base::GetMinAccuracyToken(); }
    void SetMinAccuracyToken(const ZDataToken& token) override { Base::SetMinAccuracyToken(token); }
    ZDataToken GetMaxAccuracyToken() const override { return Base::GetMaxAccuracyToken(); }
    void SetMaxAccuracyToken(const ZDataToken& token) override { Base::SetMaxAccuracyToken(token); }
    void NotifyErrorChanged() override { Base::NotifyErrorChanged(); }
    bool GetUsePreferredColor() const override { return Base::GetUsePreferredColor(); }
    void SetUsePreferredColor(bool use) override { Base::SetUsePreferredColor(use); }
    quint32 GetPreferredColor() const override { return Base::GetPreferredColor(); }
    void SetPreferredColor(quint32 color) override { Base::SetPreferredColor(color); }

    // The operations of the interface alone: their common answers.
    bool IsHidden() const override { return Base::IsHidden(); }
    // Hiding is kept in Base, as are the successor and predecessor IDs below, so these answers
    // follow stored state, unlike the constants between them.
    bool SetHidden(bool hidden) override { return Base::SetHidden(hidden); }
    // A constant, not a check: a kind that can become invalid has to override it, or its callers
    // go on being told true.
    bool IsValid() const override { return true; }
    // The output argument is written even though the answer is false, so a caller that passes in a
    // variable holding true, or one not yet set, gets a defined false back.
    bool GetNameSource(bool& useStoredNames) const override
    {
        useStoredNames = false;
        return false;
    }
    bool IsVariable() const override { return true; }
    bool IsSelectable() const override { return true; }
    // The same 0.0 for every source until a kind overrides it; nothing is derived from the
    // accuracy settings above.
    double GetPrecision() const override { return 0.0; }
    QUuid GetSuccessorID() const override { return Base::GetSuccessorID(); }
    QUuid GetPredecessorID() const override { return Base::GetPredecessorID(); }

    // The events of the interface.
    void RaiseDataSourceTypeChanging(ZData::ZDataSourceTypeChangingArgs& args) override
    {
        // The Interface:: qualifier is needed because Interface is a template parameter: an
        // unqualified name would not be looked up in that base. The arguments travel by reference,
        // so what a subscriber writes into them is there for the caller once the raise returns.
        Raise(Interface::DataSourceTypeChanging, args);
    }
    // Leaves m_destructionAnnounced alone. A source reported as deleted here, and perhaps
    // undeleted later, still raises its final event on destruction, so subscribers must cope with
    // hearing of the same source more than once.
    void RaiseDataSourceDeleted(ZData::ZDataSourceDeletedEventArgs& args) override
    {
        Raise(Interface::DataSourceDeleted, args);
    }
    void RaiseDataSourceUndeleted(ZData::ZDataSourceUndeletedEventArgs& args) override
    {
        Raise(Interface::DataSourceUndeleted, args);
    }
    void RaiseBaseUnitChanged(ZData::ZUnitChangedEventArgs& args) override
    {
        Raise(Interface::BaseUnitChanged, args);
    }
    // Uses the same argument type as the base unit event, so only the event subscribed to tells a
    // handler which of the two units changed.
    void RaiseUnitChanged(ZData::ZUnitChangedEventArgs& args) override
    {
        Raise(Interface::UnitChanged, args);
    }
    void RaiseNumberFormatterChanged(ZData::ZNumberFormatterChangedEventArgs& args) override
    {
        Raise(Interface::NumberFormatterChanged, args);
    }
    void RaiseNameChanged(ZData::ZNameChangedEventArgs& args) override
    {
        Raise(Interface::NameChanged, args);
    }
    void RaiseVisibilityChanged(ZData::ZVisibilityChangedEventArgs& args) override
    {
        Raise(Interface::VisibilityChanged, args);
    }
    void RaiseNamingConventionChanged(ZData::ZNamingConventionEventArgs& args) override
    {
        Raise(Interface::NamingConventionChanged, args);
    }
    void RaiseShowUnitsChanged(ZData::ZMeasurementShowUnitsArgs& args) override
    {
        Raise(Interface::ShowUnitsChanged, args);
    }
    void RaiseShowMeasurementSymbolChanged(ZData::ZShowMeasurementSymbolArgs& args) override
    {
        Raise(Interface::ShowMeasurementSymbolChanged, args);
    }
    // This event carries no arguments, so it cannot go through the Raise helper and repeats the
    // subscriber check itself.
    void RaiseDataSourceChanged() override
    {
        if (Interface::DataSourceChanged.GetHandlerCount() > 0)
            Interface::DataSourceChanged.Raise(*this);
    }
    void RaiseErrorChanged(ZData::ZErrorChangedEventArgs& args) override
    {
        Raise(Interface::ErrorChanged, args);
    }

protected:
    // Raises the deleted event (for good) once. A kind calls it first thing
    // in its destructor, so that the subscribers meet a whole source; the
    // destructor here does it otherwise.
    void AnnounceDestruction()
    {
        // The second call is the normal case for a kind that announces in its own destructor: the
        // destructor here calls again and stops at this line.
        if (m_destructionAnnounced)
            return;
        // Set before raising, so that a handler whose work leads back here does not start a second
        // round. It is set without subscribers too, so one added after the announcement is not
        // told.
        m_destructionAnnounced = true;
        if (Interface::DataSourceDeleted.GetHandlerCount() > 0) {
            ZData::ZDataSourceDeletedEventArgs args(*this, false);
            Interface::DataSourceDeleted.Raise(*this, args);
        }
    }

    // Works for each event whose sender type this object converts to. Without subscribers the
    // arguments stay exactly as the caller built them, so a caller reading them back finds its own
    // initial values.
    template <class Event, class Args> void Raise(Event& event, Args& args)
    {
        if (event.GetHandlerCount() > 0)
            event.Raise(*this, args);
    }

private:
    // Changes from false to true once and is never reset. As a member it outlives the destructor
    // body, so the check made there can still read it.
    bool m_destructionAnnounced = false;
};
