#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/ISavable.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace ZData {

class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;

// One data source (a column or a constant) as the data repository sees it.
// The kinds of sources implement it; the repository owns every source that is
// in its list and calls these operations on the GUI thread. Saving and loading
// write and read the source's own attributes inside its "DataSource" element.
class IDataSource : public ISavable
{
public:
    // Relationship type under which a source lists the sources that depend on it.
    static constexpr int DependantRelationship = 2;

    ~IDataSource() override = default;

    virtual QUuid GetEUID() const = 0;
    // The source's kind as a DataSourceType code.
    virtual int32_t GetType() const = 0;
    // The source's own token: its EUID, a null data set id, its type and unit.
    virtual ZDataToken GetToken() const = 0;

    // The name text, set by SetName; empty after construction.
    virtual QString GetName() const = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetSecondName(const QString& name) = 0;
    virtual void SetSymbol(const QString& symbol) = 0;
    virtual QString GetDisplayName() const = 0;
    virtual QString GetLongName() const = 0;
    virtual QString GetShortName() const = 0;
    virtual QString GetMeasurementName() const = 0;
    virtual QString GetSymbolName() const = 0;
    // True when the name equals the source's name text (sensor columns also
    // match their sensor-qualified name while they show it).
    virtual bool UsesName(const QString& name) const = 0;
    // Which of the name getters the display name follows.
    virtual int GetNamingConvention() const = 0;
    // Whether the display name is the name composed with a prefix, and that
    // composition for a given name.
    virtual bool BuildsNameFromPrefix() const = 0;
    virtual QString ComposeName(const QString& name) const = 0;

    virtual int GetGenericType() const = 0;
    virtual int GetUnitType() const = 0;
    // Sets the generic measurement type and the unit (by code, or by name for
    // the units that only have a name); optionally as the default unit too.
    virtual void SetGenericTypeAndUnit(int genericType, int unitType, bool setDefault) = 0;
    virtual void SetGenericTypeAndUnitName(int genericType, const QString& unitName) = 0;
    // Sets the unit by name when the kind accepts units.
    virtual void SetUnitByName(const QString& unitName) = 0;
    virtual int GetDataGroup() const = 0;

    virtual bool IsVisible() const = 0;
    // Internal sources serve the system itself and are listed only on request.
    virtual bool IsInternal() const { return false; }
    // False for sources that are never written into a document.
    virtual bool IsPersistent() const = 0;
    virtual bool IsDeleted() const = 0;
    virtual void SetDeleted(bool deleted) = 0;
    // The written mark that keeps a source from being saved twice.
    virtual bool IsWritten() const = 0;
    virtual void SetWritten(bool written) = 0;

    // Set on every source before the repository removes all of them.
    virtual void SetRemovingWithRepository(bool removing) = 0;

    virtual int GetUseCount() const = 0;
    virtual void AddUse() = 0;
    // Never below 0.
    virtual void ReleaseUse() = 0;

    // The EUIDs of the sources related under the relationship type; with
    // deletedOnly only those that are soft-deleted.
    virtual QList<QUuid> ListRelated(int relationshipType, bool deletedOnly) const = 0;
    virtual void AddRelationship(int relationshipType, int kind, const QUuid& euid) = 0;

    // The source takes over the display properties of another source when it
    // replaces it, and records the replacement.
    virtual void CopyDisplayPropertiesFrom(const IDataSource& other) = 0;
    virtual void SetReplacedBy(const QUuid& euid) = 0;
    virtual void SetReplaces(const QUuid& euid) = 0;

    // The source's own deleted and undeleted events, raised when the
    // repository asks after raising its own.
    virtual void RaiseDeleted(ZDataSourceDeletedEventArgs& args) = 0;
    virtual void RaiseUndeleted(ZDataSourceUndeletedEventArgs& args) = 0;
};

} // namespace ZData
