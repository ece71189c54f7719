#pragma once

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <vector>

// The implementation base of every data source: identity, names and naming
// convention, generic type and units, number format, accuracy settings and
// display range, visibility and preferred colour, relationships to other
// sources, the source's XML attributes and the raising of its events. A kind
// derives from it (or from ZDataMeasurement) and from its public interface,
// and forwards each interface operation to the operation of the same name
// here (see ZDataSourceWithInterface); the events are the interface's, raised
// with the interface as sender. Setters that receive the current value do
// nothing. GUI thread; no lock.
class ZDataSource : public ZEventHandlerHost, public ZData::IRepositorySource
{
public:
    // The generic type of a source whose type is named by its custom text.
    static constexpr int32_t CustomGenericType = 1000;
    // An experimental constant raises no accuracy events.
    static constexpr int32_t ExperimentalConstantType = 100;
    static constexpr quint32 NoColor = ZData::IDataSource::NoColor;

    // One relationship to another source: both codes belong to the creator
    // of the relationship; equal when all three fields are.
    struct Relationship
    {
        int32_t relationshipType = 0;
        int32_t dataSourceType = 0;
        QUuid dataSourceId;
        bool operator==(const Relationship& other) const
        {
            return relationshipType == other.relationshipType && dataSourceType == other.dataSourceType &&
                   dataSourceId == other.dataSourceId;
        }
    };

    ZDataSource();
    ZDataSource(const ZDataSource&) = delete;
    ZDataSource& operator=(const ZDataSource&) = delete;
    ~ZDataSource() override;

    virtual ZDataToken GetDataToken() const;
    virtual int32_t GetDataSourceType() const = 0;
    virtual int32_t GetSourceClass() const = 0;
    virtual int32_t GetSourceState() const = 0;
    virtual QUuid GetEUID() const { return m_euid; }
    virtual int32_t GetGenericType() const { return m_genericType; }
    virtual bool IsEditable() const { return false; }
    virtual int32_t GetDataGroup() const;
    virtual bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    virtual QString GetCustomGenericTypeString() const { return m_customGenericTypeString; }
    virtual void SetCustomGenericTypeString(const QString& text);
    virtual QString GetDisplayName(int32_t convention, int32_t flags) const;
    virtual QString GetGenericTypeName() const;
    virtual QString GetMeasurementName() const { return m_measurementName; }
    virtual void SetMeasurementName(const QString& name) { m_measurementName = name; }
    virtual QString GetLongName() const { return m_longName; }
    virtual QString GetDisplayLongName() const { return m_longName; }
    virtual void SetLongName(const QString& name);
    virtual QString GetShortName() const { return m_shortName; }
    virtual QString GetDisplayShortName() const { return m_shortName; }
    virtual void SetShortName(const QString& name);
    virtual QString GetSymbolName() const { return m_symbolName; }
    virtual void SetSymbolName(const QString& name);
    virtual QString GetDisplaySymbolName() const { return m_symbolName; }
    virtual void SetShowMeasurementSymbol(bool show);
    virtual bool GetShowMeasurementSymbol() const { return m_showMeasurementSymbol; }
    virtual void SetChannelIDName(const QString&) {}
    virtual QString GetChannelIDName() const { return QString(); }
    virtual void SetShowChannelIDName(bool) {}
    virtual bool GetShowChannelIDName() const { return false; }
    virtual void SetShowChannelIDInSymbol(bool) {}
    virtual bool GetShowChannelIDInSymbol() const { return false; }
    virtual int32_t GetNamingConvention() const { return m_namingConvention; }
    virtual void SetNamingConvention(int32_t convention);
    virtual void SetShowUnits(bool show);
    virtual bool GetShowUnits() const { return m_showUnits; }
    virtual double GetDefaultAccuracy() const { return m_defaultAccuracy; }
    virtual void SetDefaultAccuracy(double accuracy);
    virtual double GetDefaultMinimumDisplayValue() const { return m_defaultMinimumDisplayValue; }
    virtual void SetDefaultMinimumDisplayValue(double value) { m_defaultMinimumDisplayValue = value; }
    virtual double GetDefaultMaximumDisplayValue() const { return m_defaultMaximumDisplayValue; }
    virtual void SetDefaultMaximumDisplayValue(double value) { m_defaultMaximumDisplayValue = value; }
    virtual void ResetDisplayDefaults();
    virtual int32_t GetAccuracyType() const { return m_accuracyType; }
    virtual void SetAccuracyType(int32_t type);
    virtual double GetMinAccuracy(int32_t accuracyType) const;
    virtual void SetMinAccuracy(double value, int32_t accuracyType);
    virtual double GetMaxAccuracy(int32_t accuracyType) const;
    virtual void SetMaxAccuracy(double value, int32_t accuracyType);
    virtual ZDataToken GetMinAccuracyToken() const { return m_minAccuracyToken; }
    virtual void SetMinAccuracyToken(const ZDataToken& token);
    virtual ZDataToken GetMaxAccuracyToken() const { return m_maxAccuracyToken; }
    virtual void SetMaxAccuracyToken(const ZDataToken& token);
    virtual void NotifyErrorChanged();
    virtual QString GetUnitName() const;
    virtual ZData::UnitType GetBaseUnit() const { return m_baseUnit; }
    virtual ZData::UnitType GetDefaultUnit() const { return m_defaultUnit; }
    virtual void SetDefaultUnit(ZData::UnitType unit);
    virtual bool CanSetCustomUnit() const = 0;
    virtual void SetCustomUnitString(const QString& text, int32_t flag);
    virtual void GetAvailableUnits(ZData::IDataSource::UnitList& units) const;
    virtual bool CanSetGenericType() const = 0;
    virtual bool CanSetUnit() const = 0;
    virtual void ChangeGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                                          int32_t flag);
    virtual void SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag);
    virtual void SetNumberFormatter(const ZNumberFormatter& formatter);
    virtual ZNumberFormatter GetNumberFormatter() const { return m_numberFormatter; }
    virtual int32_t AddReference();
    virtual int32_t ReleaseReference();
    virtual int32_t GetReferenceCount() const { return m_referenceCount; }
    virtual bool GetDataSetsTrackRuns() const = 0;
    bool GetDataSetCreationFollowsRuns() const override { return GetDataSetsTrackRuns(); }
    bool GetDataSetDeletionFollowsRuns() const override { return GetDataSetsTrackRuns(); }
    virtual bool GetNewDataSetCopiesPriorDataSet() const { return GetDataSetsTrackRuns(); }
    virtual bool IsCalculated() const = 0;
    virtual bool GetDataChangedFlag() const { return m_dataChangedFlag; }
    virtual bool GetDataSetChangedFlag() const { return m_dataSetChangedFlag; }
    virtual void Save(QDomElement& element);
    virtual void Load(const QDomElement& element);
    bool IsLongName(const QString& name) const override { return name == m_longName; }
    bool IsShortName(const QString& name) const override { return name == m_shortName; }
    bool IsSymbolName(const QString& name) const override { return name == m_symbolName; }
    virtual ZData::IDataSource* GetIDataSource() = 0;
    void BeginTeardown() override { m_tearingDown = true; }
    virtual bool GetUsePreferredColor() const { return m_usePreferredColor; }
    virtual void SetUsePreferredColor(bool use) { m_usePreferredColor = use; }
    virtual quint32 GetPreferredColor() const { return m_preferredColor; }
    virtual void SetPreferredColor(quint32 color) { m_preferredColor = color; }

    // Raise the interface's events when they have subscribers.
    virtual void RaiseDataSourceTypeChanging(ZData::ZDataSourceTypeChangingArgs& args) = 0;
    // Raises the type-changing event for the repository's source with the EUID
    // (nothing when the repository does not hold it).
    void RaiseTypeChangingOf(const QUuid& sourceId, int32_t newType);
    void RaiseDataSourceDeleted(ZData::ZDataSourceDeletedEventArgs& args) override = 0;
    void RaiseDataSourceUndeleted(ZData::ZDataSourceUndeletedEventArgs& args) override = 0;
    virtual void RaiseBaseUnitChanged(ZData::ZUnitChangedEventArgs& args) = 0;
    virtual void RaiseUnitChanged(ZData::ZUnitChangedEventArgs& args) = 0;
    virtual void RaiseNumberFormatterChanged(ZData::ZNumberFormatterChangedEventArgs& args) = 0;
    virtual void RaiseNameChanged(ZData::ZNameChangedEventArgs& args) = 0;
    virtual void RaiseVisibilityChanged(ZData::ZVisibilityChangedEventArgs& args) = 0;
    virtual void RaiseNamingConventionChanged(ZData::ZNamingConventionEventArgs& args) = 0;
    virtual void RaiseShowUnitsChanged(ZData::ZMeasurementShowUnitsArgs& args) = 0;
    virtual void RaiseShowMeasurementSymbolChanged(ZData::ZShowMeasurementSymbolArgs& args) = 0;
    virtual void RaiseDataSourceChanged() = 0;
    virtual void RaiseErrorChanged(ZData::ZErrorChangedEventArgs& args) = 0;

    // Sets the generic type and the unit (the base unit, and the default unit
    // too when asked); then the repository tells its subscribers, whether or
    // not anything changed.
    void SetGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit, bool alsoDefaultUnit,
                               bool raiseEvents, int32_t flag) override;
    // The custom unit named by the text, with or without events.
    void SetCustomUnit(const QString& text, bool raiseEvents, int32_t flag) override;
    bool HasCustomUnitString() const { return m_customUnitString != nullptr; }
    // Whether a document's names replace the source's own when it loads.
    bool ShouldLoadNames() const;

    // Relationships: recorded once; a related source that is deleted with
    // undo possible suspends its records (not saved) until it comes back.
    void AddRelationship(int32_t relationshipType, int32_t dataSourceType, const QUuid& euid) override;
    QList<QUuid> GetRelationshipIDsByType(int32_t relationshipType, bool suspended) const override;
    QList<QUuid> GetRelationshipIDs(int32_t relationshipType, int32_t dataSourceType) const;

    // Hiding also makes the source invisible (raising nothing); answers the
    // new visibility.
    bool SetHidden(bool hidden);
    bool IsHidden() const { return m_hidden; }
    bool IsTearingDown() const { return m_tearingDown; }

    // The repository's marks.
    bool IsDeleted() const override { return m_deleted; }
    void SetDeleted(bool deleted) override { m_deleted = deleted; }
    bool IsPersistent() const override { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }
    bool GetSavedMark() const override { return m_savedMark; }
    void SetSavedMark(bool mark) override { m_savedMark = mark; }
    QUuid GetSuccessorID() const { return m_successorId; }
    void SetSuccessorID(const QUuid& euid) override { m_successorId = euid; }
    QUuid GetPredecessorID() const { return m_predecessorId; }
    void SetPredecessorID(const QUuid& euid) override { m_predecessorId = euid; }

protected:
    void SetEUID(const QUuid& euid) { m_euid = euid; }
    // The format copied in without comparing and without an event.
    void StoreNumberFormatter(const ZNumberFormatter& formatter) { m_numberFormatter = formatter; }
    // The default accuracy stored without the accuracy notice.
    void StoreDefaultAccuracy(double accuracy) { m_defaultAccuracy = accuracy; }
    void SetDataChangedFlag(bool set) { m_dataChangedFlag = set; }
    void SetDataSetChangedFlag(bool set) { m_dataSetChangedFlag = set; }
    // Direct writes of fields a kind takes from elsewhere (its hardware, its
    // parent), without comparing and without events.
    void StoreLongName(const QString& name) { m_longName = name; }
    void StoreShortName(const QString& name) { m_shortName = name; }
    void StoreSymbolName(const QString& name) { m_symbolName = name; }
    void StoreGenericType(int32_t genericType) { m_genericType = genericType; }
    void StoreBaseUnit(ZData::UnitType unit) { m_baseUnit = unit; }
    void StoreDefaultUnit(ZData::UnitType unit) { m_defaultUnit = unit; }
    void StoreVisible(bool visible) { m_visible = visible; }

private:
    // The related source's events.
    void OnRelatedSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    void OnRelatedSourceUndeleted(ZData::IDataSource& sender, ZData::ZDataSourceUndeletedEventArgs& args);
    // Moves every record of the EUID from one list to the other; true when one moved.
    static bool MoveRecords(std::vector<Relationship>& from, std::vector<Relationship>* to,
                            const QUuid& euid);
    void LoadNames(const QDomElement& element);
    void LoadAccuracy(const QDomElement& element);
    void LoadRelationships(const QDomElement& element);

    QUuid m_euid;
    int32_t m_genericType = 0;
    QString m_customGenericTypeString;
    QString m_measurementName;
    QString m_longName;
    QString m_shortName;
    QString m_symbolName;
    ZData::UnitType m_baseUnit = -1;
    ZData::UnitType m_defaultUnit = -1;
    ZNumberFormatter m_numberFormatter;
    bool m_visible = true;
    bool m_hidden = false;
    bool m_deleted = false;
    int32_t m_referenceCount = 0;
    std::unique_ptr<QString> m_customUnitString;
    bool m_persistent = true;
    bool m_savedMark = false;
    int32_t m_namingConvention = ZData::NamingConventionID::LongName;
    bool m_showUnits = true;
    bool m_showMeasurementSymbol = false;
    double m_defaultAccuracy = 1e-6;
    double m_otherMinAccuracy = 0.0;
    double m_otherMaxAccuracy = 0.0;
    double m_type2MinAccuracy = 0.0;
    double m_type2MaxAccuracy = 0.0;
    double m_type1MinAccuracy = 0.0;
    double m_type1MaxAccuracy = 0.0;
    int32_t m_accuracyType = 0;
    double m_defaultMinimumDisplayValue = 0.0;
    double m_defaultMaximumDisplayValue = 10.0;
    ZDataToken m_minAccuracyToken;
    ZDataToken m_maxAccuracyToken;
    bool m_tearingDown = false;
    std::vector<Relationship> m_relationships;
    std::vector<Relationship> m_suspendedRelationships;
    bool m_dataChangedFlag = false;
    bool m_dataSetChangedFlag = false;
    QUuid m_successorId;
    QUuid m_predecessorId;
    bool m_usePreferredColor = false;
    quint32 m_preferredColor = NoColor;
};
