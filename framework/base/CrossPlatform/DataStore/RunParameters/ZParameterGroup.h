#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVariant>

class IGroupParameterOwner;

namespace ZData {

// Result codes of the run-parameter operations.
enum ParameterResult : qint32
{
    ParameterDone = 0,
    ParameterNoGroup = 1,
    ParameterDefinitionExists = 3,
    ParameterProtected = 4,
    ParameterNoSuchSet = 5,
    ParameterNoSuchDefinition = 6,
    ParameterNullRunNumber = 7,
    ParameterDuplicateRunNumber = 8,
};

// Attribute bits of a parameter definition.
enum ParameterAttribute : qint32
{
    ParameterSavedAsVariant = 0x1,
    ParameterIsProtected = 0x100,
};

} // namespace ZData

// The parameter sets of the runs: parameter definitions, one set of values per
// run keyed by a set id, the index from run number to set, and the sets
// removed with the option to bring them back. Used on the GUI thread only.
class ZParameterGroup : public ISavable
{
public:
    struct Definition
    {
        QUuid id;
        qint32 attributes = 0;
        QString name;
    };
    // Parameter id -> value; an invalid value means the set has none.
    using ParameterSet = QMap<QUuid, QVariant>;
    // (parameter id, value) pairs that a run must match.
    using Criteria = QList<QPair<QUuid, QVariant>>;

    ZParameterGroup(qint32 groupId, IGroupParameterOwner* owner);
    ZParameterGroup(const ZParameterGroup&) = delete;
    ZParameterGroup& operator=(const ZParameterGroup&) = delete;
    ~ZParameterGroup() override;

    qint32 GetGroupId() const { return m_groupId; }

    qint32 AddDefinition(const QUuid& id, const QString& name, qint32 attributes);
    // True when the definition is protected, and when there is no such definition.
    // Takes the definition and its values out of every set; a protected or
    // unknown definition stays (ParameterProtected, ParameterNoSuchDefinition).
    qint32 RemoveDefinition(const QUuid& id);
    bool IsProtected(const QUuid& id) const;
    const Definition* FindDefinition(const QUuid& id) const;
    QList<Definition> GetDefinitions() const { return m_definitions.values(); }

    void AddSet(const QUuid& setId);
    bool HasSet(const QUuid& setId) const { return m_sets.contains(setId); }
    int GetSetCount() const { return m_sets.size(); }
    void RemoveSet(const QUuid& setId, bool keep);
    void RecoverSet(const QUuid& setId);

    qint32 SetValue(const QUuid& setId, const QUuid& parameterId, const QVariant& value);
    qint32 GetValue(QVariant& value, const QUuid& setId, const QUuid& parameterId) const;

    // All keys of the parameter's index in ascending order (the run numbers in use).
    QList<quint32> AlternateKeys(const QUuid& parameterId) const;
    QUuid FindSetId(const QUuid& parameterId, const QVariant& value) const;
    const ParameterSet* FindSet(const QUuid& parameterId, const QVariant& value) const;
    QList<quint32> FindRuns(const Criteria& criteria) const;
    void DumpParameterSet(quint32 runNumber) const;

    void RemoveAllSets();
    void RemoveAllDefinitions();

    void Save(QDomElement& node) override;
    void Load(const QDomElement& node) override;

private:
    void AddAlternateKey(const QUuid& parameterId, const QUuid& setId);
    void RemoveAlternateKey(const QUuid& parameterId, const QUuid& setId);
    void RebuildRunNumberIndex();

    qint32 m_groupId;
    IGroupParameterOwner* m_owner;
    QMap<QUuid, Definition> m_definitions;
    QMap<QUuid, ParameterSet> m_sets;
    QMap<QUuid, QMap<quint32, QUuid>> m_alternateKeys;
    QMap<QUuid, ParameterSet> m_removedSets;
};
