/*
 * Routes calls between the data-source manager, name lookups and the scope containers, using a
 * fixed table of five slots. Lookups walk a chain of scopes outward and stop at the first hit,
 * while announcements about a source symbol go to the containers its twin's scope selects. The
 * remaining calls are mostly thin forwards to one container or to the manager, and they give a
 * neutral answer (null, false, 0 or -1) when that target is absent. Containers may come and go
 * during the life of the set, so slots are looked up afresh on each call instead of being
 * remembered.
 */
#include "Calculator/Scopes/ZCalcScopeSet.h"

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcSymbol.h"

namespace {

// The chain of scopes a search from the scope walks; -1 ends it.
std::array<int, 3> ChainOf(int scope)
{
    switch (scope) {
    case 0:
        return {0, 1, 2};
    case 1:
        return {1, 2, -1};
    case 2:
        return {2, -1, -1};
    case 3:
        return {3, 2, -1};
    case 5:
        return {5, 2, -1};
    // Scope 4 and unknown numbers get an empty chain, so a search from them finds nothing.
    default:
        return {-1, -1, -1};
    }
}

} // namespace

// The manager gets a reference to a set that is still being built. It is declared as the last
// member, so the parser pointer and the null slots are already in place by then.
ZCalcScopeSet::ZCalcScopeSet(ZCalcParser* parser)
    : m_parser(parser), m_sources(std::make_unique<ZCalcDataSourceManager>(*this))
{
}

ZCalcScopeSet::~ZCalcScopeSet()
{
    // reset() nulls the pointer before it deletes the manager. Calls that come back into the set
    // during that deletion therefore find no manager and take the guarded paths, while the slots
    // can still be read.
    m_sources.reset();
}

// Scopes 0 to 3 use their own number as index and scope 5 takes index 4. Scope 4 has no slot,
// since its symbols live in the manager.
int ZCalcScopeSet::SlotOf(int scope)
{
    switch (scope) {
    case 0:
    case 1:
    case 2:
    case 3:
        return scope;
    case 5:
        return 4;
    default:
        return -1;
    }
}

// Null means either a number without a slot or an empty slot; callers treat both alike.
ZCalcScopeContainer* ZCalcScopeSet::GetContainer(int scope) const
{
    const int slot = SlotOf(scope);
    return slot < 0 ? nullptr : m_slots[std::size_t(slot)];
}

ZCalcScopeContainer* ZCalcScopeSet::CreateContainer(int scope, bool identityManagement)
{
    const int slot = SlotOf(scope);
    if (slot < 0)
        return nullptr;
    ZCalcScopeContainer*& held = m_slots[std::size_t(slot)];
    // An existing container is returned as it is, and identityManagement then has no effect.
    if (held == nullptr) {
        held = new ZCalcScopeContainer(scope, identityManagement);
        held->SetParser(m_parser);
    }
    return held;
}

void ZCalcScopeSet::InstallContainer(ZCalcScopeContainer* container)
{
    if (container == nullptr)
        return;
    const int slot = SlotOf(container->GetScope());
    if (slot < 0)
        return;
    // Overwrites the slot without deleting what it held; an earlier container stays with its
    // owner.
    m_slots[std::size_t(slot)] = container;
    container->SetParser(m_parser);
}

// Only forgets the container. Deleting it is left to the owner, or to DestroyContainer, which
// calls this first.
void ZCalcScopeSet::ReleaseSlot(int scope)
{
    const int slot = SlotOf(scope);
    if (slot >= 0)
        m_slots[std::size_t(slot)] = nullptr;
}

void ZCalcScopeSet::DestroyContainer(int scope)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    if (container == nullptr)
        return;
    std::vector<int> inner;
    // Scopes 0 and 1 search outward, so their lines may hold symbols of the container that goes.
    // Destroying 2 tells 1 and then 0, destroying 1 tells 0, and other scopes have nobody to tell
    // here.
    if (scope == 2)
        inner = {1, 0};
    else if (scope == 1)
        inner = {0};
    // Two full passes over the table: the first announces every symbol as changed while all of
    // them are still attached, and only the second detaches them. The container must stay alive
    // through both, as it owns the table being walked.
    CalcSymbolTable& table = container->GetSymbolTable();
    for (CalcSymbol* symbol = table.Next(nullptr); symbol; symbol = table.Next(symbol)) {
        for (int other : inner) {
            if (ZCalcScopeContainer* told = GetContainer(other))
                told->SymbolChanged(symbol, 0);
        }
    }
    // Lines of the inner scopes keep no pointer at the symbols that go.
    for (CalcSymbol* symbol = table.Next(nullptr); symbol; symbol = table.Next(symbol)) {
        for (int other : inner) {
            if (ZCalcScopeContainer* told = GetContainer(other))
                told->SymbolDetached(symbol);
        }
    }
    // The slot is emptied before the delete, so a lookup made while the container is being
    // destroyed cannot reach it.
    ReleaseSlot(scope);
    delete container;
}

bool ZCalcScopeSet::BindSourceSymbol(const QByteArray& columnName, const QUuid& euid)
{
    if (!m_sources)
        return false;
    int type = -1;
    // The fallback when the source type cannot be read or is not listed below. Type 1007 gives
    // CalculatedColumn, for example, while 1003 stays OtherColumn.
    qint32 kind = CalcSymbolKind::OtherColumn;
    if (CalcSourceTypeOf(euid, type)) {
        switch (type) {
        case 1000:
            kind = CalcSymbolKind::SensorColumn;
            break;
        case 1001:
            kind = CalcSymbolKind::UserEnteredColumn;
            break;
        case 1002:
            kind = CalcSymbolKind::TimeColumn;
            break;
        case 1005:
            kind = CalcSymbolKind::ModelRangeColumn;
            break;
        case 1007:
            kind = CalcSymbolKind::CalculatedColumn;
            break;
        default:
            break;
        }
    }
    // Success means that the manager returned a symbol for the name.
    return m_sources->AddColumnSymbol(columnName, euid, CalcSourceFind(euid), kind, false) != nullptr;
}

// ---- names ----

CalcSymbol* ZCalcScopeSet::FindSymbol(const QByteArray& name, int scope)
{
    // The nearest scope wins, so a document name hides a global one of the same name. From scope 0
    // an empty slot is skipped and the search goes on with 1 and 2, whereas from 3 or 5 an empty
    // first slot ends it before the globals are tried.
    const std::array<int, 3> chain = ChainOf(scope);
    for (std::size_t i = 0; i < chain.size() && chain[i] >= 0; ++i) {
        ZCalcScopeContainer* container = GetContainer(chain[i]);
        if (container == nullptr) {
            // A formula's or a transaction's own scope missing: nothing is found.
            if (i == 0 && (scope == 3 || scope == 5))
                return nullptr;
            continue;
        }
        if (CalcSymbol* symbol = container->FindSymbol(name))
            return symbol;
    }
    return nullptr;
}

CalcSymbol* ZCalcScopeSet::FindSymbolInScope(const QByteArray& name, int scope)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container ? container->FindSymbol(name) : nullptr;
}

// Works on the one scope given and does not walk the chain, so a name that exists further out can
// still be created here.
CalcSymbol* ZCalcScopeSet::FindOrCreateSymbol(const QByteArray& name, int scope)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container ? container->FindOrCreateSymbol(name) : nullptr;
}

CalcSymbol* ZCalcScopeSet::FindDataSourceSymbol(const QByteArray& name)
{
    return m_sources ? m_sources->FindSymbol(name) : nullptr;
}

CalcSymbol* ZCalcScopeSet::FindConstantSymbol(const QByteArray& name)
{
    return m_sources ? m_sources->FindConstantSymbol(name) : nullptr;
}

CalcSymbol* ZCalcScopeSet::FindColumnSymbol(const QByteArray& name)
{
    // Column symbols are looked up with their brackets: Speed is searched as [Speed]. An empty
    // name gives null instead of a search for [].
    return m_sources && !name.isEmpty() ? m_sources->FindSymbol('[' + name + ']') : nullptr;
}

CalcSymbol* ZCalcScopeSet::FindSourceSymbolByEuid(const QUuid& euid)
{
    return m_sources ? m_sources->FindSymbolByEUID(euid) : nullptr;
}

qint32 ZCalcScopeSet::GetDefaultUnit(const CalcSymbol* symbol)
{
    return m_sources ? m_sources->GetDefaultUnit(symbol) : -1;
}

qint32 ZCalcScopeSet::FindUnitCode(const CalcSymbol* symbol, const QByteArray& unitName)
{
    return m_sources ? m_sources->FindUnitCode(symbol, unitName) : -1;
}

QUuid ZCalcScopeSet::FindDataSetIdentity(const CalcSymbol* symbol, const QByteArray& runName)
{
    return m_sources ? m_sources->FindDataSetIdentity(symbol, runName) : QUuid();
}

bool ZCalcScopeSet::FindColumn(const QUuid& sourceEuid, const QUuid& dataSet, qint32& group, qint32& number)
{
    return m_sources && m_sources->FindColumn(false, sourceEuid, dataSet, group, number);
}

qint32 ZCalcScopeSet::GetSourceType(const CalcSymbol* symbol)
{
    // Only symbols of scope 4 are passed to the manager; a null symbol, another scope or no
    // manager gives -1.
    return m_sources && symbol && symbol->scope == 4 ? m_sources->GetSourceType(symbol) : -1;
}

// ---- announcements ----

std::vector<ZCalcScopeContainer*> ZCalcScopeSet::ScopesToTell(const CalcSymbol* symbol) const
{
    // A symbol without a twin, or whose twin has scope -1, is announced as if it belonged to the
    // globals.
    int deciding = 2;
    if (symbol && symbol->twin && symbol->twin->scope != -1)
        deciding = symbol->twin->scope;
    std::vector<int> scopes;
    switch (deciding) {
    case 0:
        scopes = {0};
        break;
    case 1:
        scopes = {1, 0};
        break;
    case 2:
        scopes = {2, 1, 0};
        break;
    case 3:
        scopes = {3};
        break;
    case 5:
        scopes = {5};
        break;
    // A twin in any other scope, such as 4, leaves the list empty and nobody is told.
    default:
        break;
    }
    std::vector<ZCalcScopeContainer*> told;
    for (int scope : scopes) {
        if (ZCalcScopeContainer* container = GetContainer(scope))
            told.push_back(container);
    }
    return told;
}

void ZCalcScopeSet::NotifySymbolChanged(CalcSymbol* symbol, int code)
{
    if (symbol == nullptr)
        return;
    // The symbol carries TemporaryMark only while the containers are told, and its real kind is
    // put back afterwards. A kind that a container sets on it in the meantime is overwritten. The
    // mark does not affect who is told, as ScopesToTell looks only at the twin.
    const qint32 kind = symbol->kind;
    symbol->kind = CalcSymbolKind::TemporaryMark;
    for (ZCalcScopeContainer* container : ScopesToTell(symbol))
        container->SymbolChanged(symbol, code);
    symbol->kind = kind;
}

void ZCalcScopeSet::NotifySymbolDetached(CalcSymbol* symbol)
{
    if (symbol == nullptr)
        return;
    // Every scope drops it: nothing may point at the symbol once it is gone,
    // whichever scope its twin belonged to.
    for (ZCalcScopeContainer* container : m_slots) {
        if (container)
            container->SymbolDetached(symbol);
    }
}

void ZCalcScopeSet::NotifySymbolsDetached(const std::vector<CalcSymbol*>& symbols)
{
    // Collecting into a set drops null and repeated symbols and lets each container handle the
    // whole batch in one call. As with a single symbol, all slots are told whatever the twins say.
    QSet<const CalcSymbol*> set;
    set.reserve(int(symbols.size()));
    for (const CalcSymbol* symbol : symbols) {
        if (symbol)
            set.insert(symbol);
    }
    if (set.isEmpty())
        return;
    for (ZCalcScopeContainer* container : m_slots) {
        if (container)
            container->SymbolsDetached(set);
    }
}

// Uses the same selection of scopes as a change, but sends reason 5 through PropagateChange and
// leaves the symbol's kind alone.
void ZCalcScopeSet::NotifySymbolRedefined(CalcSymbol* symbol)
{
    for (ZCalcScopeContainer* container : ScopesToTell(symbol))
        container->PropagateChange(symbol, 5, nullptr);
}

void ZCalcScopeSet::ChangeSymbol(CalcSymbol* symbol, const std::function<void()>& change)
{
    // Every line that reads the symbol, in any scope, holds its jobs stopped
    // while the change runs.
    std::vector<ZCalcScopedExpression*> readers;
    for (ZCalcScopeContainer* container : m_slots) {
        if (container)
            container->CollectReaders(symbol, readers);
    }
    // Each reader's stop wraps the next one, so with two readers the change runs inside the second
    // stop, which runs inside the first. All jobs are thus held at the same time, and without
    // readers the change runs directly. The lambdas capture locals by reference, so
    // RunWithJobsStopped has to call them before it returns.
    std::function<void(std::size_t)> stopFrom = [&](std::size_t i) {
        if (i == readers.size()) {
            change();
            return;
        }
        // A line without an expression has no jobs to stop and is passed over, but the chain must
        // still go on or the change would never run.
        ZCalcExpression* expression = readers[i]->GetExpressionObject();
        if (expression)
            expression->RunWithJobsStopped([&] { stopFrom(i + 1); });
        else
            stopFrom(i + 1);
    };
    stopFrom(0);
}

bool ZCalcScopeSet::ReplaceSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container && container->ReplaceSymbol(old, replacement);
}

int ZCalcScopeSet::RenameSymbol(int scope, CalcSymbol* old, CalcSymbol* replacement, bool useRecord,
                                bool rightSidesOnly)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    // A result of 0 can also mean that the scope has no container.
    return container ? container->RenameSymbol(old, replacement, useRecord, rightSidesOnly) : 0;
}

bool ZCalcScopeSet::PushRenameRecord(int scope, CalcSymbol* newSymbol, CalcSymbol* oldSymbol)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container && container->PushRenameRecord(newSymbol, oldSymbol);
}

bool ZCalcScopeSet::IsTopRenameRecord(int scope, const CalcSymbol* symbol, const QByteArray& newName)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container && container->IsTopRenameRecord(symbol, newName);
}

bool ZCalcScopeSet::ReplayRenameRecord(int scope, CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container && container->ReplayRenameRecord(oldSymbol, newSymbol);
}

bool ZCalcScopeSet::PopRenameRecord(int scope)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    return container && container->PopRenameRecord();
}

void ZCalcScopeSet::MarkLinesBoundTo(int scope, const QUuid& source, const QUuid& dataSet)
{
    if (ZCalcScopeContainer* container = GetContainer(scope))
        container->MarkLinesBoundTo(source, dataSet);
}

void ZCalcScopeSet::PropagateValueChange(int scope, CalcSymbol* symbol, int reason)
{
    if (ZCalcScopeContainer* container = GetContainer(scope))
        container->PropagateChange(symbol, reason, nullptr);
}

void ZCalcScopeSet::MarkDefiningLineChanged(int scope, CalcSymbol* symbol)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    if (container == nullptr)
        return;
    bool isAssignment = false;
    // The search needs somewhere to report isAssignment, but the value is not used here. A
    // negative index means that no line defines the symbol, and nothing is marked.
    const int index = container->FindDefiningExpression(symbol, true, isAssignment);
    if (index >= 0)
        container->MarkChanged(index, true);
}

void ZCalcScopeSet::MarkLineOfEuidChanged(int scope, const QUuid& euid)
{
    ZCalcScopeContainer* container = GetContainer(scope);
    if (container == nullptr)
        return;
    // Finds the line by its euid instead of by a symbol; an unknown euid gives a negative index
    // and changes nothing.
    const int index = container->FindExpressionByEUID(euid);
    if (index >= 0)
        container->MarkChanged(index, true);
}
