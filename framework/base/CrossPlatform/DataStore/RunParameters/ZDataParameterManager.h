#pragma once

#include "DataStore/RunParameters/IDataParameterControl.h"
#include "DataStore/RunParameters/IGroupParameterOwner.h"
#include "Foundation/Xml/ISavable.h"

#include <QMap>
#include <memory>

class ZParameterGroup;

// The process-wide store of run parameters: one parameter group with the
// built-in run parameters, reached by run number or by set id, whose changes
// it announces as events. Created and destroyed with the data repository;
// used on the GUI thread only.
class ZDataParameterManager : public ZData::IDataParameterControl,
                              public IGroupParameterOwner,
                              public ISavable
{
public:
    ZDataParameterManager(const ZDataParameterManager&) = delete;
    ZDataParameterManager& operator=(const ZDataParameterManager&) = delete;
    ~ZDataParameterManager() override;

    // The manager, or null before CreateInstance.
    static ZDataParameterManager* Instance();
    static void CreateInstance();
    static void DestroyInstance();

    // Creates the group with the built-in definitions when there is none.
    void CreateGroup();
    // Starts over with a fresh group: all sets and definitions go.
    void ResetGroup();
    ZParameterGroup* GetGroup() const { return m_group.get(); }

    bool HasParameterSet(const QUuid& setId) const;
    void AddParameterSet(const QUuid& setId);
    void RemoveParameterSet(const QUuid& setId, bool keep);
    void RecoverParameterSet(const QUuid& setId);
    // Protected (and undefined) parameters are refused with 4 unless forced.
    qint32 SetParameterValue(const QUuid& setId, const QUuid& parameterId, const QVariant& value, bool force);
    qint32 GetParameterValue(QVariant& value, const QUuid& setId, const QUuid& parameterId) const;

    // IDataParameterControl
    void SetParameterName(const QUuid& parameterId, const QString& name) override;
    QString GetParameterName(const QUuid& parameterId) const override;
    qint32 AddParameterDefinition(const QUuid& id, const QString& name, qint32 attributes) override;
    // The definition and its values in every run go (ZParameterGroup::RemoveDefinition).
    qint32 RemoveParameterDefinition(const QUuid& id);
    qint32 SetRunParameterValue(uint32_t runNumber, const QUuid& parameterId, const QVariant& value) override;
    qint32 GetRunParameterValue(QVariant& value, uint32_t runNumber, const QUuid& parameterId) const override;
    QUuid GetParameterSetId(uint32_t runNumber) const override;
    uint32_t GetRunNumber(const QUuid& setId) const override;
    int GetParameterSetCount() const override;
    bool RunNumberExists(uint32_t runNumber) const override;
    QVector<uint32_t> GetRunNumbers() const override;
    QList<uint32_t> FindRuns(const QList<QPair<QUuid, QVariant>>& criteria) const override;

    // ISavable: the group inside a "RunParameterGroup" element. A loaded
    // definition under a built-in parameter's stored name but another id (a
    // copy of that parameter) is dropped with its values.
    void Save(QDomElement& node) override;
    void Load(const QDomElement& node) override;

private:
    ZDataParameterManager();

    void OnParameterValueChanged(ZData::ZDataParameterValueChangedEventArgs& args) override;
    void OnGroupParameterAdded(ZData::ZDataGroupParameterEventArgs& args) override;

    std::unique_ptr<ZParameterGroup> m_group;
    QMap<QUuid, QString> m_parameterNames;
};
