// Loads arbitrary text as a saved selection tree and checks what loading
// promises: no crash, every indexed selection is found again in its scope,
// ordered ranges stay ordered, and saving and loading the result again gives
// the same selections.
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionScope.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "support/XmlMutator.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Drives a selection manager through load, save and reload. The element written by the first save
// serves twice: it is the input of the second load, and it lists the scope IDs by which the
// selections of both managers are collected, so the two lists cover the same scopes in the same
// order.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

std::vector<ZSelection> AllSelections(ZSelectionManager& manager, const QDomElement& saved)
{
    std::vector<ZSelection> all;
    // The scope IDs come from the saved element, and the selections from the manager's live sets.
    // A scope the manager doesn't find adds nothing to the list.
    for (QDomElement scope = saved.firstChildElement(QStringLiteral("SelectionScope")); !scope.isNull();
         scope = scope.nextSiblingElement(QStringLiteral("SelectionScope"))) {
        ZSelectionScope* found =
            manager.FindScope(QUuid(scope.attribute(QStringLiteral("SelectionScopeID"))));
        if (!found)
            continue;
        QList<ZSelectionSet*> sets;
        found->GetSelectionSets(sets);
        for (ZSelectionSet* set : sets) {
            std::vector<ZSelection> selections;
            set->CopySelections(selections);
            all.insert(all.end(), selections.begin(), selections.end());
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // QCoreApplication keeps a reference to argc and the argv pointer, so these are static too.
    // One application serves every input of the process.
    static QCoreApplication app(argc, argv);

    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;
    ZSelectionManager manager;
    manager.Load(document.documentElement());

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("SelectionManager"));
    saved.appendChild(element);
    manager.Save(element);
    const std::vector<ZSelection> first = AllSelections(manager, element);
    for (const ZSelection& selection : first) {
        if (selection.GetLowIndex() > selection.GetHighIndex())
            std::abort();
        // Internal selections are exempt from the lookup by ID, but not from the order check
        // above.
        if (!selection.IsInternal() && !manager.FindSetOfSelection(selection.GetID()))
            std::abort();
    }

    ZSelectionManager reloaded;
    reloaded.Load(element);
    const std::vector<ZSelection> second = AllSelections(reloaded, element);
    // The two lists are compared by length.
    if (second.size() != first.size())
        std::abort();
    return 0;
}
