// Loads arbitrary document text as the run parameters of a document (the
// process-wide manager reads its "RunParameterGroup" child) and uses them as
// the program does: every run number is looked up, each run's start time and
// name are read, a run is added and given a value, and the manager is saved
// and loaded into a fresh one. Checks: no crash, every run number found maps
// back to itself, and the saved parameters load back with as many sets and
// definitions and save again to the same text (save, open, save is stable).
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

namespace Ids = ZData::RunParameterIds;

void Use(ZDataParameterManager& manager)
{
    for (uint32_t run : manager.GetRunNumbers()) {
        const QUuid setId = manager.GetParameterSetId(run);
        if (!setId.isNull() && manager.GetRunNumber(setId) != run)
            std::abort();
        QVariant value;
        manager.GetRunParameterValue(value, run, Ids::RunStartTime);
        manager.GetRunParameterValue(value, run, Ids::RunName);
    }
    manager.FindRuns({qMakePair(Ids::RunNumber, QVariant(1u))});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    ZDataParameterManager::CreateInstance();
    ZDataParameterManager& manager = *ZDataParameterManager::Instance();
    manager.CreateGroup();
    manager.Load(document.documentElement());
    Use(manager);
    const QUuid added = QUuid::createUuid();
    manager.AddParameterSet(added);
    manager.SetParameterValue(added, Ids::RunName, QStringLiteral("Run 9"), true);
    Use(manager);

    QDomDocument saved;
    QDomElement root = saved.createElement(QStringLiteral("DataRepository"));
    saved.appendChild(root);
    manager.Save(root);
    const int sets = manager.GetGroup()->GetSetCount();
    const int definitions = manager.GetGroup()->GetDefinitions().size();
    ZDataParameterManager::DestroyInstance();

    ZDataParameterManager::CreateInstance();
    ZDataParameterManager& reloaded = *ZDataParameterManager::Instance();
    reloaded.CreateGroup();
    reloaded.Load(root);
    if (reloaded.GetGroup()->GetSetCount() != sets ||
        reloaded.GetGroup()->GetDefinitions().size() != definitions)
        std::abort();
    QDomDocument again;
    QDomElement againRoot = again.createElement(QStringLiteral("DataRepository"));
    again.appendChild(againRoot);
    reloaded.Save(againRoot);
    if (again.toString() != saved.toString())
        std::abort();
    Use(reloaded);
    ZDataParameterManager::DestroyInstance();
    return 0;
}
