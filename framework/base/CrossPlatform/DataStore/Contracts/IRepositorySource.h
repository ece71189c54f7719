#pragma once

#include "DataStore/Values/ZUnitType.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>

namespace ZData {

class IDataSource;
class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;

// What the repository works with on a source's implementation object besides
// its public interface (IDataSource): the marks it keeps on every source,
// the teardown notice, the run following, relationships, the copy links and
// the raising of the source's own deleted and undeleted events. Every source
// the repository holds implements it. GUI thread.
class IRepositorySource
{
public:
    virtual ~IRepositorySource() = default;

    // Set while the source is deleted with undo possible; the repository's
    // look-ups of live sources skip it.
    virtual bool IsDeleted() const = 0;
    virtual void SetDeleted(bool deleted) = 0;
    // False for sources that are never written into a document.
    virtual bool IsPersistent() const = 0;
    // The mark of a source written in the current save pass.
    virtual bool GetSavedMark() const = 0;
    virtual void SetSavedMark(bool mark) = 0;
    // Whether a text is the source's long, short or symbol name (a kind that
    // decorates its names also answers for the decorated form it shows).
    virtual bool IsLongName(const QString& name) const = 0;
    virtual bool IsShortName(const QString& name) const = 0;
    virtual bool IsSymbolName(const QString& name) const = 0;
    // Called on every source before a reset deletes them all.
    virtual void BeginTeardown() = 0;
    // Whether a run's start gives the source a data set, and a run's deletion
    // takes it away.
    virtual bool GetDataSetCreationFollowsRuns() const = 0;
    virtual bool GetDataSetDeletionFollowsRuns() const = 0;
    virtual void SetGenericTypeAndUnit(int32_t genericType, UnitType unit, bool alsoDefaultUnit,
                                       bool raiseEvents, int32_t flag) = 0;
    // A unit named by text alone (base and default unit become the custom
    // unit), whether or not the kind lets its users set one.
    virtual void SetCustomUnit(const QString& text, bool raiseEvents, int32_t flag) = 0;
    virtual void AddRelationship(int32_t relationshipType, int32_t dataSourceType, const QUuid& euid) = 0;
    // The EUIDs of the related sources of one relationship type; suspended:
    // those whose source is deleted with undo possible.
    virtual QList<QUuid> GetRelationshipIDsByType(int32_t relationshipType, bool suspended) const = 0;
    virtual void SetSuccessorID(const QUuid& euid) = 0;
    virtual void SetPredecessorID(const QUuid& euid) = 0;
    virtual void RaiseDataSourceDeleted(ZDataSourceDeletedEventArgs& args) = 0;
    virtual void RaiseDataSourceUndeleted(ZDataSourceUndeletedEventArgs& args) = 0;
};

} // namespace ZData
