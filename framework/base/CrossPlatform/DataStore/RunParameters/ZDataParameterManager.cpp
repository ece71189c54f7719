/*
 * Keeps the run parameters in one ZParameterGroup, which stores values by set id, and lets callers
 * reach them by run number as well. Calls by run number first find the set whose RunNumber value
 * matches, then use the same group as the calls by set id. The group reports changes to its owner,
 * this manager, which adds the run number and raises them as events. Without a group, calls that
 * need one do nothing and answer ParameterNoGroup, 0, false, a null id or an empty list.
 */
#include "DataStore/RunParameters/ZDataParameterManager.h"

#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"

#include <QDomDocument>
#include <QDomElement>

namespace Ids = ZData::RunParameterIds;

namespace {

std::unique_ptr<ZDataParameterManager>& Singleton()
{
    static std::unique_ptr<ZDataParameterManager> manager;
    return manager;
}

// The built-in parameters in the order their definitions are added, with
// the names their definitions are stored under (the same in every language).
const struct
{
    const QUuid* id;
    const char* storedName;
} kBuiltIn[] = {{&Ids::RunNumber, "!Number!"},
                {&Ids::RunName, "!Name!"},
                {&Ids::RecordingStartTime, "!Recording Start!"},
                {&Ids::RunStartTime, "!Start Time!"},
                {&Ids::RunStopTime, "!Stop Time!"},
                {&Ids::SampleRates, "!Rates!"},
                {&Ids::SamplingMode, "!Mode!"}};

bool IsBuiltInId(const QUuid& id)
{
    for (const auto& builtIn : kBuiltIn) {
        if (id == *builtIn.id)
            return true;
    }
    return false;
}

// A definition that carries a built-in parameter's stored name under an id
// of its own: a copy of that parameter. A built-in parameter is never a
// copy, whatever name a document gives it: it is defined in every group.
bool IsBuiltInCopy(const QUuid& id, const QString& name)
{
    // The id is tested before the name: SampleRates itself, stored as "!Rates!", is no copy, while
    // a different id with that name is one.
    if (IsBuiltInId(id))
        return false;
    for (const auto& builtIn : kBuiltIn) {
        if (name == QLatin1String(builtIn.storedName))
            return true;
    }
    return false;
}

} // namespace

ZDataParameterManager::ZDataParameterManager()
{
    // The map gets its entries only here; ids added later through AddParameterDefinition have
    // none, so GetParameterName returns an empty string for them.
    for (const auto& builtIn : kBuiltIn)
        m_parameterNames.insert(*builtIn.id, QString::fromLatin1(builtIn.storedName));
}

ZDataParameterManager::~ZDataParameterManager()
{
    // The group holds this manager as its owner, so it is emptied and freed here in the body,
    // while the manager's members still exist for any notification it sends back.
    if (m_group) {
        m_group->RemoveAllSets();
        m_group->RemoveAllDefinitions();
    }
    m_group.reset();
    ParameterValueChanged.RemoveAllHandlers();
    GroupParameterAdded.RemoveAllHandlers();
}

ZDataParameterManager* ZDataParameterManager::Instance()
{
    return Singleton().get();
}

void ZDataParameterManager::CreateInstance()
{
    if (Singleton())
        return;
    // The constructor is private, so std::make_unique cannot reach it. The manager is stored
    // before its group is made, so Instance() already returns it while the definitions are added.
    Singleton().reset(new ZDataParameterManager);
    Singleton()->CreateGroup();
}

void ZDataParameterManager::DestroyInstance()
{
    // reset() clears the pointer before it deletes the object, so Instance() returns null while
    // the destructor runs.
    Singleton().reset();
}

void ZDataParameterManager::CreateGroup()
{
    if (m_group)
        return;
    // The names come from m_parameterNames and not from the table, so a built-in parameter renamed
    // through SetParameterName keeps the new name in a group made afterwards.
    m_group = std::make_unique<ZParameterGroup>(1, this);
    for (const auto& builtIn : kBuiltIn)
        m_group->AddDefinition(*builtIn.id, m_parameterNames.value(*builtIn.id), 0);
}

void ZDataParameterManager::ResetGroup()
{
    // The old group has to go first, because CreateGroup returns at once while one exists.
    m_group.reset();
    CreateGroup();
}

bool ZDataParameterManager::HasParameterSet(const QUuid& setId) const
{
    return m_group && m_group->HasSet(setId);
}

void ZDataParameterManager::AddParameterSet(const QUuid& setId)
{
    if (m_group)
        m_group->AddSet(setId);
}

void ZDataParameterManager::RemoveParameterSet(const QUuid& setId, bool keep)
{
    if (m_group)
        m_group->RemoveSet(setId, keep);
}

void ZDataParameterManager::RecoverParameterSet(const QUuid& setId)
{
    if (m_group)
        m_group->RecoverSet(setId);
}

qint32 ZDataParameterManager::SetParameterValue(const QUuid& setId, const QUuid& parameterId,
                                                const QVariant& value, bool force)
{
    if (!m_group)
        return ZData::ParameterNoGroup;
    // This test is what holds back an unforced write; with force the value goes straight to the
    // group.
    if (!force && m_group->IsProtected(parameterId))
        return ZData::ParameterProtected;
    return m_group->SetValue(setId, parameterId, value);
}

qint32 ZDataParameterManager::GetParameterValue(QVariant& value, const QUuid& setId,
                                                const QUuid& parameterId) const
{
    if (!m_group)
        return ZData::ParameterNoGroup;
    return m_group->GetValue(value, setId, parameterId);
}

void ZDataParameterManager::SetParameterName(const QUuid& parameterId, const QString& name)
{
    const auto entry = m_parameterNames.find(parameterId);
    // An id without an entry is ignored, not added. Only the map changes: definitions already in
    // the group keep the name they were added with.
    if (entry != m_parameterNames.end())
        entry.value() = name;
}

QString ZDataParameterManager::GetParameterName(const QUuid& parameterId) const
{
    return m_parameterNames.value(parameterId);
}

qint32 ZDataParameterManager::AddParameterDefinition(const QUuid& id, const QString& name, qint32 attributes)
{
    if (!m_group)
        return ZData::ParameterNoGroup;
    return m_group->AddDefinition(id, name, attributes);
}

qint32 ZDataParameterManager::RemoveParameterDefinition(const QUuid& id)
{
    if (!m_group)
        return ZData::ParameterNoGroup;
    return m_group->RemoveDefinition(id);
}

qint32 ZDataParameterManager::SetRunParameterValue(uint32_t runNumber, const QUuid& parameterId,
                                                   const QVariant& value)
{
    // Without a group this gives a null id, so the lookup may come before the group test.
    const QUuid setId = GetParameterSetId(runNumber);
    if (!m_group)
        return ZData::ParameterNoGroup;
    if (m_group->IsProtected(parameterId))
        return ZData::ParameterProtected;
    return m_group->SetValue(setId, parameterId, value);
}

qint32 ZDataParameterManager::GetRunParameterValue(QVariant& value, uint32_t runNumber,
                                                   const QUuid& parameterId) const
{
    if (!m_group)
        return ZData::ParameterNoGroup;
    return m_group->GetValue(value, GetParameterSetId(runNumber), parameterId);
}

QUuid ZDataParameterManager::GetParameterSetId(uint32_t runNumber) const
{
    if (!m_group)
        return QUuid();
    // The run number is itself a parameter value, so this searches the sets by value. Changing a
    // set's RunNumber therefore changes which run number reaches it.
    return m_group->FindSetId(Ids::RunNumber, QVariant(runNumber));
}

uint32_t ZDataParameterManager::GetRunNumber(const QUuid& setId) const
{
    QVariant number;
    // The result 0 covers a missing group and a failed read alike; OnParameterValueChanged treats
    // the same 0 as a number not filled in.
    if (!m_group || m_group->GetValue(number, setId, Ids::RunNumber) != ZData::ParameterDone)
        return 0;
    return number.toUInt();
}

int ZDataParameterManager::GetParameterSetCount() const
{
    return m_group ? m_group->GetSetCount() : 0;
}

bool ZDataParameterManager::RunNumberExists(uint32_t runNumber) const
{
    const QUuid setId = GetParameterSetId(runNumber);
    // GetParameterSetId returns a null id when there is no group, so a non-null id also proves
    // that m_group may be dereferenced.
    return !setId.isNull() && m_group->HasSet(setId);
}

QVector<uint32_t> ZDataParameterManager::GetRunNumbers() const
{
    QVector<uint32_t> numbers;
    if (m_group)
        for (quint32 number : m_group->AlternateKeys(Ids::RunNumber))
            numbers.append(number);
    return numbers;
}

QList<uint32_t> ZDataParameterManager::FindRuns(const QList<QPair<QUuid, QVariant>>& criteria) const
{
    QList<uint32_t> runs;
    if (m_group)
        for (quint32 number : m_group->FindRuns(criteria))
            runs.append(number);
    return runs;
}

void ZDataParameterManager::OnParameterValueChanged(ZData::ZDataParameterValueChangedEventArgs& args)
{
    // Without handlers the lookup of the run number is spared.
    if (ParameterValueChanged.GetHandlerCount() == 0)
        return;
    // A number already present is kept. For a set whose RunNumber is 12 the handlers see 12; if
    // the number cannot be read, the change is still announced, with 0.
    if (args.GetRunNumber() == 0 && !args.GetSetId().isNull()) {
        QVariant number;
        if (m_group && m_group->GetValue(number, args.GetSetId(), Ids::RunNumber) == ZData::ParameterDone)
            args.SetRunNumber(number.toUInt());
    }
    ParameterValueChanged.Raise(*this, args);
}

void ZDataParameterManager::OnGroupParameterAdded(ZData::ZDataGroupParameterEventArgs& args)
{
    if (GroupParameterAdded.GetHandlerCount() != 0)
        GroupParameterAdded.Raise(*this, args);
}

void ZDataParameterManager::Save(QDomElement& node)
{
    if (!m_group)
        return;
    QDomElement element = node.ownerDocument().createElement(QStringLiteral("RunParameterGroup"));
    m_group->Save(element);
    node.appendChild(element);
}

void ZDataParameterManager::Load(const QDomElement& node)
{
    if (!m_group)
        return;
    m_group->Load(node.firstChildElement(QStringLiteral("RunParameterGroup")));
    // Games made from a default document whose writer had given every id a
    // new number carry each built-in parameter a second time, under an id of
    // its own that nothing sets: the copies go, so that each built-in
    // parameter is defined (and saved) once.
    for (const ZParameterGroup::Definition& definition : m_group->GetDefinitions()) {
        // The whole stored name must match: under an id of its own, a definition named "Rates"
        // stays and one named "!Rates!" goes.
        if (IsBuiltInCopy(definition.id, definition.name))
            m_group->RemoveDefinition(definition.id);
    }
}
