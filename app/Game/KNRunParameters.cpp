/*
 * Marks runs with three run parameters and later finds, hands over or renames runs by querying
 * them. Define or Load provides the ids that the other methods use as keys. Tag stores the
 * measurement and target ids as braced text and Build searches for the same text, so the two forms
 * must stay alike or lookups find nothing. Naming a data set is separate from tagging: NameRun
 * writes the name, and RenamePlayer recognises it by composing the same text again. The parameter
 * manager and the repository are fetched at each use, and a step whose object is absent is
 * skipped.
 */
#include "Game/KNRunParameters.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Settings/ZResourceManager.h"

#include <QDomElement>

#include <algorithm>
#include <utility>

namespace {

constexpr int kPlayerRunNameText = 11008;
constexpr int kTaggedRunGroup = 1;
constexpr int kRunParameterAttributes = 1;

QString Braced(const QUuid& id)
{
    return id.toString(QUuid::WithBraces);
}

// A source that exists but is not a measurement gives null through the cast, just as an unknown id
// does.
ZData::IDataMeasurement* TaggedColumn(const QUuid& id)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    return repository && !id.isNull()
               ? dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(id))
               : nullptr;
}

// The run's data set of the column, or null.
ZData::IDataInfo* TaggedRunDataSet(const QUuid& columnId, int run)
{
    ZData::IDataMeasurement* column = TaggedColumn(columnId);
    return column && run > 0 ? column->FindDataSetInfo(kTaggedRunGroup, run) : nullptr;
}

QString PlayerRunName(const QString& name, const QString& target)
{
    // The two-argument form of arg fills both places in one pass, so a player name that itself
    // contains "%2" is kept as typed and not replaced by the target.
    return ZResourceManager::GetInstance().GetString(kPlayerRunNameText).arg(name, target);
}

} // namespace

void KNRunParameters::Define()
{
    // Each call makes fresh ids, whether or not there is a manager to define them in. Runs tagged
    // under earlier ids are then no longer found through this object.
    ZExperimentUIDManager& ids = ZExperimentUIDManager::Instance();
    m_nameId = ids.CreateUID();
    m_measurementId = ids.CreateUID();
    m_profileId = ids.CreateUID();
    if (ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance()) {
        parameters->AddParameterDefinition(m_nameId, QStringLiteral("KNUserName"), kRunParameterAttributes);
        parameters->AddParameterDefinition(m_measurementId, QStringLiteral("KNMeasurement"),
                                           kRunParameterAttributes);
        parameters->AddParameterDefinition(m_profileId, QStringLiteral("KNProfile"), kRunParameterAttributes);
    }
}

void KNRunParameters::Save(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("NameID"), Braced(m_nameId));
    element.setAttribute(QStringLiteral("MeasurementID"), Braced(m_measurementId));
    element.setAttribute(QStringLiteral("ProfileID"), Braced(m_profileId));
}

void KNRunParameters::Load(const QDomElement& element)
{
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    const ZParameterGroup* group = manager ? manager->GetGroup() : nullptr;
    for (const auto& [name, id] : {std::make_pair(QStringLiteral("NameID"), &m_nameId),
                                   std::make_pair(QStringLiteral("MeasurementID"), &m_measurementId),
                                   std::make_pair(QStringLiteral("ProfileID"), &m_profileId)}) {
        const QUuid read(element.attribute(name));
        // An id equal to the current one must be skipped: further down its definition would be
        // removed while it is still in use.
        if (read.isNull() || read == *id)
            continue;
        const bool defined = group && group->FindDefinition(read);
        // Without a definition, the document's id is taken only when there is no id yet to keep.
        // Without a manager nothing counts as defined, so the same holds for all three.
        if (!defined && !id->isNull())
            continue;
        // The old definition goes before the assignment, since its id is known only from the
        // member being overwritten.
        if (defined && !id->isNull())
            manager->RemoveParameterDefinition(*id);
        *id = read;
    }
}

QList<QPair<QUuid, QVariant>> KNRunParameters::Build(const QUuid& measurementId, const QUuid& targetId,
                                                     const QString& name) const
{
    return {{m_measurementId, Braced(measurementId)}, {m_profileId, Braced(targetId)}, {m_nameId, name}};
}

QList<uint32_t> KNRunParameters::FindPlayerRuns(const QUuid& measurementId, const QUuid& targetId,
                                                const QString& name) const
{
    ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
    if (!parameters || m_nameId.isNull())
        return {};
    QList<uint32_t> runs = parameters->FindRuns(Build(measurementId, targetId, name));
    // Sorted here so that callers get ascending runs whatever order the search returns.
    std::sort(runs.begin(), runs.end());
    return runs;
}

void KNRunParameters::Tag(int run, const QString& name, const QUuid& measurementId,
                          const QUuid& targetId) const
{
    ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
    // The run is passed on as unsigned, so a negative number has to stop here: -1 would become run
    // 4294967295.
    if (!parameters || run <= 0)
        return;
    parameters->SetRunParameterValue(uint32_t(run), m_nameId, name);
    parameters->SetRunParameterValue(uint32_t(run), m_measurementId, Braced(measurementId));
    parameters->SetRunParameterValue(uint32_t(run), m_profileId, Braced(targetId));
}

// Changes only the name tag; the names of the runs' data sets stay as they are, unlike in
// RenamePlayer.
void KNRunParameters::GiveRuns(const QString& fromName, const QString& toName) const
{
    ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
    if (!parameters || m_nameId.isNull())
        return;
    for (uint32_t run : parameters->FindRuns({{m_nameId, fromName}}))
        parameters->SetRunParameterValue(run, m_nameId, toName);
}

void KNRunParameters::RenamePlayer(const QString& oldName, const QString& newName) const
{
    ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
    if (!parameters || m_nameId.isNull())
        return;
    for (uint32_t run : parameters->FindRuns({{m_nameId, oldName}})) {
        // The tag changes first, so the run belongs to the new name even when the data set or
        // target below is not found and the loop moves on.
        parameters->SetRunParameterValue(run, m_nameId, newName);
        QVariant measured;
        QVariant target;
        // A result other than 0 counts as a value that could not be read; without both ids the
        // name given by the game cannot be composed.
        if (parameters->GetRunParameterValue(measured, run, m_measurementId) != 0 ||
            parameters->GetRunParameterValue(target, run, m_profileId) != 0)
            continue;
        ZData::IDataInfo* dataSet = TaggedRunDataSet(QUuid(measured.toString()), int(run));
        const ZData::IDataMeasurement* targetColumn = TaggedColumn(QUuid(target.toString()));
        if (!dataSet || !targetColumn)
            continue;
        // Only the name the game gave the run: a name the player typed stays.
        const QString targetName = targetColumn->GetLongName();
        // The whole text is compared. For a target "Ramp", "Ann - Ramp" follows a rename of Ann to
        // Eva and becomes "Eva - Ramp", while "Ann warming up" stays.
        if (dataSet->GetName() == PlayerRunName(oldName, targetName))
            dataSet->SetName(PlayerRunName(newName, targetName));
    }
}

void KNRunParameters::NameRun(int run, const QString& name, const QUuid& measurementId, const QUuid& targetId)
{
    ZData::IDataInfo* dataSet = TaggedRunDataSet(measurementId, run);
    if (!dataSet)
        return;
    const ZData::IDataMeasurement* target = TaggedColumn(targetId);
    // Without a target column the data set's present name stands in its place: "Run 3" becomes
    // "Ann - Run 3".
    dataSet->SetName(PlayerRunName(name, target ? target->GetLongName() : dataSet->GetName()));
}
