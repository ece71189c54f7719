#pragma once

#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZErrorChangedEventArgs.h"
#include "DataStore/Contracts/ZMeasurementShowUnitsArgs.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Contracts/ZNamingConventionEventArgs.h"
#include "DataStore/Contracts/ZNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/ZShowMeasurementSymbolArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/Contracts/ZVisibilityChangedEventArgs.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceUndeletedEventArgs.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZUnitType.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace ZData {

// Which name of a source its display name shows.
namespace NamingConventionID {
enum Enum : int32_t
{
    GenericTypeName = 0,
    ShortName = 1,
    LongName = 2,
    SymbolName = 3,
    MeasurementName = 4
};
} // namespace NamingConventionID

// One data source (a column of values or a single value) as the rest of the
// program sees it. Every kind of source implements it beside its
// implementation object and forwards each operation to the implementation
// operation of the same name; the events are raised with this interface as
// sender. The repository owns every source in its list. GUI thread.
class IDataSource : public ISavable
{
public:
    // Relationship type under which a source lists the sources that depend on it.
    static constexpr int32_t DependantRelationship = 2;
    // GetDisplayName flag: the name joined with the symbol name.
    static constexpr int32_t WithSymbol = 0x08;
    static constexpr quint32 NoColor = 0xFFFFFFFFu;
    using UnitList = QList<QPair<UnitType, QString>>;

    ~IDataSource() override = default;

    // The source's token: its EUID, a null data-set id, its type and default unit.
    virtual ZDataToken GetDataToken() const = 0;
    // The ZData::DataSourceType code of the kind.
    virtual int32_t GetDataSourceType() const = 0;
    virtual int32_t GetSourceClass() const = 0;
    virtual int32_t GetSourceState() const = 0;
    virtual QUuid GetEUID() const = 0;
    virtual int32_t GetGenericType() const = 0;
    virtual bool IsEditable() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    // Hidden sources serve the program itself; hiding also makes a source
    // invisible. SetHidden answers the new visibility.
    virtual bool IsHidden() const = 0;
    virtual bool SetHidden(bool hidden) = 0;
    virtual bool IsValid() const = 0;
    // Whether a document's stored names may replace the source's own.
    virtual bool GetNameSource(bool& useStoredNames) const = 0;
    virtual int32_t GetDataGroup() const = 0;
    virtual QString GetCustomGenericTypeString() const = 0;
    virtual void SetCustomGenericTypeString(const QString& text) = 0;
    virtual QString GetDisplayName(int32_t convention, int32_t flags) const = 0;
    virtual QString GetGenericTypeName() const = 0;
    virtual QString GetMeasurementName() const = 0;
    virtual QString GetLongName() const = 0;
    virtual QString GetDisplayLongName() const = 0;
    virtual void SetLongName(const QString& name) = 0;
    virtual QString GetShortName() const = 0;
    virtual QString GetDisplayShortName() const = 0;
    virtual void SetShortName(const QString& name) = 0;
    virtual QString GetSymbolName() const = 0;
    virtual QString GetDisplaySymbolName() const = 0;
    virtual void SetSymbolName(const QString& name) = 0;
    virtual void SetShowMeasurementSymbol(bool show) = 0;
    virtual bool GetShowMeasurementSymbol() const = 0;
    virtual QString GetChannelIDName() const = 0;
    virtual bool GetShowChannelIDName() const = 0;
    virtual void SetShowChannelIDName(bool show) = 0;
    virtual int32_t GetNamingConvention() const = 0;
    virtual void SetNamingConvention(int32_t convention) = 0;
    virtual void SetShowUnits(bool show) = 0;
    virtual bool GetShowUnits() const = 0;
    virtual QString GetUnitName() const = 0;
    virtual UnitType GetBaseUnit() const = 0;
    virtual UnitType GetDefaultUnit() const = 0;
    virtual void SetDefaultUnit(UnitType unit) = 0;
    virtual bool CanSetCustomUnit() const = 0;
    virtual void SetCustomUnitString(const QString& text, int32_t flag) = 0;
    // The units the values can be shown in, each with its name.
    virtual void GetAvailableUnits(UnitList& units) const = 0;
    virtual bool CanSetGenericType() const = 0;
    virtual bool CanSetUnit() const = 0;
    virtual void ChangeGenericTypeAndUnit(int32_t genericType, UnitType unit, bool alsoDefaultUnit,
                                          int32_t flag) = 0;
    virtual void SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag) = 0;
    virtual void SetNumberFormatter(const ZNumberFormatter& formatter) = 0;
    virtual ZNumberFormatter GetNumberFormatter() const = 0;
    // The use counter of the source's users; each answers the new count.
    virtual int32_t AddReference() = 0;
    virtual int32_t ReleaseReference() = 0;
    virtual int32_t GetReferenceCount() const = 0;
    virtual bool IsVariable() const = 0;
    virtual bool IsSelectable() const = 0;
    // Whether the source keeps one data set per run.
    virtual bool GetDataSetsTrackRuns() const = 0;
    virtual bool IsCalculated() const = 0;
    virtual double GetPrecision() const = 0;
    virtual double GetDefaultAccuracy() const = 0;
    virtual void SetDefaultAccuracy(double accuracy) = 0;
    virtual double GetDefaultMinimumDisplayValue() const = 0;
    virtual void SetDefaultMinimumDisplayValue(double value) = 0;
    virtual double GetDefaultMaximumDisplayValue() const = 0;
    virtual void SetDefaultMaximumDisplayValue(double value) = 0;
    virtual void ResetDisplayDefaults() = 0;
    virtual int32_t GetAccuracyType() const = 0;
    virtual void SetAccuracyType(int32_t type) = 0;
    virtual void SetMinAccuracy(double value, int32_t accuracyType) = 0;
    virtual void SetMaxAccuracy(double value, int32_t accuracyType) = 0;
    virtual double GetMinAccuracy(int32_t accuracyType) const = 0;
    virtual double GetMaxAccuracy(int32_t accuracyType) const = 0;
    virtual ZDataToken GetMinAccuracyToken() const = 0;
    virtual void SetMinAccuracyToken(const ZDataToken& token) = 0;
    virtual ZDataToken GetMaxAccuracyToken() const = 0;
    virtual void SetMaxAccuracyToken(const ZDataToken& token) = 0;
    virtual void NotifyErrorChanged() = 0;
    // The source this one was copied to, and the one it was copied from.
    virtual QUuid GetSuccessorID() const = 0;
    virtual QUuid GetPredecessorID() const = 0;
    virtual bool GetUsePreferredColor() const = 0;
    virtual void SetUsePreferredColor(bool use) = 0;
    // A 32-bit colour; NoColor for none.
    virtual quint32 GetPreferredColor() const = 0;
    virtual void SetPreferredColor(quint32 color) = 0;
    // Whether the source paces the others it is shown with: a bundle that
    // aligns by time takes the first input whose source answers true as the
    // one whose sample times make its rows. referenceFlag receives the
    // source's own reference byte (0 when it has none); callers rely on the
    // answer only. A calculated column answers from a flag of its own. A
    // sensor column would answer from its hardware channel, but no channel
    // reports that it carries its interface's time base, so sensor columns
    // answer false, as clock timers and every other kind do.
    virtual bool IsReferenceSource(uint8_t& referenceFlag) const
    {
        referenceFlag = 0;
        return false;
    }

    ZEvent<IDataSource&, ZDataSourceTypeChangingArgs&> DataSourceTypeChanging;
    ZEvent<IDataSource&, ZNameChangedEventArgs&> NameChanged;
    // Something changed that has no event of its own.
    ZEvent<IDataSource&> DataSourceChanged;
    ZEvent<IDataSource&, ZVisibilityChangedEventArgs&> VisibilityChanged;
    ZEvent<IDataSource&, ZDataSourceDeletedEventArgs&> DataSourceDeleted;
    ZEvent<IDataSource&, ZDataSourceUndeletedEventArgs&> DataSourceUndeleted;
    ZEvent<IDataSource&, ZUnitChangedEventArgs&> BaseUnitChanged;
    ZEvent<IDataSource&, ZUnitChangedEventArgs&> UnitChanged;
    ZEvent<IDataSource&, ZNumberFormatterChangedEventArgs&> NumberFormatterChanged;
    ZEvent<IDataSource&, ZNamingConventionEventArgs&> NamingConventionChanged;
    ZEvent<IDataSource&, ZMeasurementShowUnitsArgs&> ShowUnitsChanged;
    ZEvent<IDataSource&, ZShowMeasurementSymbolArgs&> ShowMeasurementSymbolChanged;
    ZEvent<IDataSource&, ZErrorChangedEventArgs&> ErrorChanged;
};

} // namespace ZData
