#include "Calculator/Scopes/ZCalcScopeContainer.h"

#include "Calculator/Evaluation/ZCalcEvaluator.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "Calculator/Persistence/ZCalcScopePersistence.h"
#include "Calculator/Scopes/ICalculationTransactionInfo.h"
#include "Calculator/Scopes/ZCalcDependencyTable.h"
#include "Calculator/Scopes/ZCalcScopeCommit.h"
#include "Calculator/Scopes/ZCalcScopeContainer_p.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopeSymbolNotices.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <algorithm>

using ZCalcParserLib::ICalculationTransactionInfo;

using namespace CalcScopeRules;

ZCalcScopeContainer::ZCalcScopeContainer(int scope, bool identityManagement)
    : m_scope(scope), m_identityManagement(identityManagement)
{
}

ZCalcScopeContainer::~ZCalcScopeContainer()
{
    Clear(false);
}

// ---- lines ----

ZCalcScopeSet* ZCalcScopeContainer::GetScopeSet() const
{
    return m_parser ? dynamic_cast<ZCalcScopeSet*>(m_parser->GetNameScopes()) : nullptr;
}

ZCalcDataSourceManager* ZCalcScopeContainer::SourceManager() const
{
    ZCalcScopeSet* set = GetScopeSet();
    return set ? set->GetDataSourceManager() : nullptr;
}

ZCalcScopedExpression* ZCalcScopeContainer::GetLine(int index) const
{
    if (index < 0 || index >= int(m_lines.size()))
        return nullptr;
    std::unique_ptr<ZCalcScopedExpression>& line = m_lines[std::size_t(index)];
    // A placeholder left by loading becomes a line when someone asks for it.
    if (!line)
        line = std::make_unique<ZCalcScopedExpression>(nullptr, nullptr);
    return line.get();
}

int ZCalcScopeContainer::GetMadeLineCount() const
{
    return int(std::count_if(m_lines.begin(), m_lines.end(), [](const auto& line) { return bool(line); }));
}

int ZCalcScopeContainer::IndexOf(const ZCalcScopedExpression* line) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i].get() == line)
            return int(i);
    }
    return -1;
}

ZCalculationSupport::ICalculationExpression* ZCalcScopeContainer::GetExpression(int index) const
{
    return GetLine(index);
}

ZCalcParserLib::ICalculationExpressionAccess* ZCalcScopeContainer::GetExpressionAccess(int index) const
{
    return GetLine(index);
}

bool ZCalcScopeContainer::IsExpressionEmpty(int index) const
{
    // A placeholder is empty; asking does not make it.
    const ZCalcScopedExpression* line =
        index >= 0 && index < int(m_lines.size()) ? m_lines[std::size_t(index)].get() : nullptr;
    return line == nullptr || !line->HasRoot();
}

int ZCalcScopeContainer::FindFirstEmptyExpression() const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->GetExpressionObject() && !m_lines[i]->HasRoot())
            return int(i);
    }
    return -1;
}

std::unique_ptr<ZCalcScopedExpression> ZCalcScopeContainer::NewLine(ZCalcExpression* expression)
{
    if (expression == nullptr) {
        expression = new ZCalcExpression();
        if (m_parser) {
            expression->SetNameScopes(m_parser->GetNameScopes());
            CalcExpressionOptions options;
            m_parser->GetOptions(options);
            bool changed = false, valueChanged = false;
            expression->SetOptions(options, false, changed, valueChanged);
        }
    }
    return std::make_unique<ZCalcScopedExpression>(this, expression);
}

int ZCalcScopeContainer::EnsureLine(int index, bool allowAppend)
{
    if (index >= 0 && index < int(m_lines.size()))
        return index;
    if (index >= 0 && !allowAppend)
        return -1;
    m_lines.push_back(NewLine(nullptr));
    return int(m_lines.size()) - 1;
}

bool ZCalcScopeContainer::IsScopeEmpty() const
{
    if (m_symbols.Count() > 0)
        return false;
    for (const auto& line : m_lines) {
        if (!line)
            continue; // a placeholder
        if (line->HasRoot())
            return false;
    }
    return true;
}

CalcSymbol* ZCalcScopeContainer::FindOrCreateSymbol(const QByteArray& name)
{
    bool created = false;
    CalcSymbol* symbol = m_symbols.Lookup(name, true, &created);
    if (created && symbol)
        symbol->scope = m_scope;
    return symbol;
}

bool ZCalcScopeContainer::GetSymbolNames(QStringList& names)
{
    if (m_symbols.Count() == 0)
        return false;
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s))
        names << QString::fromUtf8(s->name);
    return true;
}

void ZCalcScopeContainer::ResetSymbols(int kind, double value)
{
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
        s->kind = kind;
        s->value = value;
    }
}

// ---- change tracking ----

void ZCalcScopeContainer::MarkChanged(int index, bool raiseAtOnce)
{
    if (index < 0 || index >= int(m_lines.size()))
        return;
    if (m_changed.Mark(index)) {
        if (ZCalcScopedExpression* line = m_lines[std::size_t(index)].get())
            line->DropCaches();
    }
    if (raiseAtOnce && m_batchSymbol == nullptr)
        RaiseChanged();
}

void ZCalcScopeContainer::MarkRangeChanged(int first, int last)
{
    if (first >= int(m_lines.size()))
        return;
    for (int i = std::max(first, 0); i <= last; ++i)
        MarkChanged(i, false);
}

bool ZCalcScopeContainer::RaiseChanged()
{
    if (m_changed.IsEmpty())
        return false;
    if (Changed.GetHandlerCount() == 0) {
        m_changed.Clear();
        return true;
    }
    // Receivers read the list while the event runs; one that edits the scope
    // again starts a list of its own, which its own raise reports.
    const int raised = m_changed.Count();
    Changed.Raise(this);
    // What a receiver marked after the raised list stays for the next notice.
    std::vector<int> all = m_changed.Take();
    if (int(all.size()) > raised) {
        m_changed.MarkAll(std::vector<int>(all.begin() + raised, all.end()));
        RaiseChanged();
    }
    return true;
}

int ZCalcScopeContainer::GetChangedIndex(int position) const
{
    return m_changed.At(position);
}

// ---- structural edits ----

int ZCalcScopeContainer::FindDefiningExpression(const CalcSymbol* symbol, bool pendingToo,
                                                bool& isAssignment) const
{
    if (symbol == nullptr)
        return -1;
    if (symbol->definition) {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] && m_lines[i]->GetRoot() == symbol->definition) {
                isAssignment = true;
                return int(i);
            }
        }
    }
    if (pendingToo) {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] && m_lines[i]->IsBadAssignmentOf(symbol)) {
                isAssignment = false;
                return int(i);
            }
        }
    }
    return -1;
}

int ZCalcScopeContainer::FindPendingAssignment(const CalcSymbol* symbol, bool evenWhenDefined) const
{
    if (symbol == nullptr || (symbol->definition && !evenWhenDefined))
        return -1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->IsBadAssignmentOf(symbol))
            return int(i);
    }
    return -1;
}

int ZCalcScopeContainer::FindExpressionByEUID(const QUuid& euid) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->GetExpressionObject() && m_lines[i]->GetEUID() == euid)
            return int(i);
    }
    return -1;
}

int ZCalcScopeContainer::ClassifyAssignment(int target, ZCalcExpression* expression, bool allowMove,
                                            bool keepIdentity, int& definingIndex)
{
    const CalcNode* root = expression ? expression->GetRoot() : nullptr;
    if (!IsAssignmentRoot(root) && !IsPendingRoot(root))
        return 0;
    bool isAssignment = false;
    definingIndex = FindDefiningExpression(root->left.symbol, true, isAssignment);
    if (target >= 0 && target == definingIndex)
        return 3;
    if (definingIndex >= 0) {
        if (allowMove)
            return 5;
        if (DuplicateAssignmentQuery.GetHandlerCount() > 0) {
            ZCalcDuplicateAssignmentQueryEventArgs args(root->left.symbol ? root->left.symbol->name
                                                                          : QByteArray());
            DuplicateAssignmentQuery.Raise(this, &args);
            return args.GetAnswer() ? 5 : 4;
        }
    }
    return keepIdentity ? 2 : 1;
}

int ZCalcScopeContainer::AssignExpression(int index, ZCalcExpression* expression, bool allowMove,
                                          const QUuid& euid, ICalculationTransactionInfo* info, int& outIndex)
{
    if (expression == nullptr)
        return 1;
    int defining = -1;
    const int kind = ClassifyAssignment(index, expression, allowMove, false, defining);
    if (info)
        info->SetScope(m_scope);
    switch (kind) {
    case 0:
    case 1: {
        if (kind == 1 && index >= int(m_lines.size()))
            return 1;
        const int line = EnsureLine(index, true);
        outIndex = line;
        if (line < 0)
            return 1;
        MarkChanged(line, false);
        const bool empty = IsExpressionEmpty(line);
        Place(empty ? Variant::Fill : Variant::Replace, line, -1, expression, euid, info);
        if (info)
            info->SetIndex(line);
        RaiseChanged();
        return 0;
    }
    case 3: {
        const int line = EnsureLine(index, false);
        outIndex = line;
        if (line < 0)
            return 1;
        Place(Variant::Redefine, line, -1, expression, euid, info);
        if (info)
            info->SetIndex(line);
        MarkChanged(line, true);
        return 0;
    }
    case 4: {
        const int line = EnsureLine(index, false);
        outIndex = line;
        return line >= 0 ? 2 : 1;
    }
    case 5: {
        if (GetLine(index) == nullptr || GetLine(defining) == nullptr)
            return 1;
        MarkChanged(index, false);
        MarkChanged(defining, false);
        Place(Variant::Move, index, defining, expression, euid, info);
        outIndex = index;
        if (info)
            info->SetIndex(index);
        RaiseChanged();
        return 0;
    }
    default:
        return 1;
    }
}

int ZCalcScopeContainer::InsertExpression(int index, ZCalcExpression* expression, bool allowMove,
                                          const QUuid& euid, ICalculationTransactionInfo* info, int& outIndex)
{
    if (expression == nullptr)
        return 1;
    int defining = -1;
    const bool keep = info && info->GetKeepIdentity();
    const int kind = ClassifyAssignment(int(m_lines.size()), expression, allowMove, keep, defining);
    if (info)
        info->SetScope(m_scope);
    if (kind == 4)
        return 2;
    const int line = index < 0 ? -1 : EnsureLine(index, false);
    if (index >= 0 && line < 0) {
        outIndex = -1;
        return 1;
    }
    int at = line;
    if (index < 0) {
        m_lines.push_back(NewLine(nullptr));
        at = int(m_lines.size()) - 1;
    } else {
        m_lines.insert(m_lines.begin() + at, NewLine(nullptr));
    }
    outIndex = at;
    MarkRangeChanged(at, int(m_lines.size()) - 1);
    switch (kind) {
    case 0:
    case 1:
    case 2:
        Place(kind == 2 ? Variant::FillKeepIdentity : Variant::Fill, at, -1, expression, euid, info);
        if (info)
            info->SetIndex(at);
        RaiseChanged();
        return 0;
    case 5: {
        const int from = defining >= at ? defining + 1 : defining;
        if (GetLine(from) == nullptr) {
            RaiseChanged();
            return 1;
        }
        MarkChanged(from, false);
        Place(Variant::Move, at, from, expression, euid, info);
        if (info)
            info->SetIndex(at);
        RaiseChanged();
        return 0;
    }
    default:
        RaiseChanged();
        return 1;
    }
}

bool ZCalcScopeContainer::AppendExpression(ZCalcExpression* expression, int& outIndex)
{
    if (expression == nullptr)
        return true;
    const CalcNode* root = expression->GetRoot();
    if (IsAssignmentRoot(root) || IsPendingRoot(root)) {
        bool isAssignment = false;
        if (FindDefiningExpression(root->left.symbol, true, isAssignment) >= 0)
            return true;
    }
    m_lines.push_back(std::make_unique<ZCalcScopedExpression>(this, nullptr));
    outIndex = int(m_lines.size()) - 1;
    MarkChanged(outIndex, false);
    expression->UpdateDependencies();
    m_lines.back()->ReplaceExpression(expression, false);
    return false;
}

bool ZCalcScopeContainer::AddPendingAssignment(ZCalcExpression* expression)
{
    if (expression == nullptr || !IsPendingRoot(expression->GetRoot()))
        return true;
    if (!expression->GetResultEuid().isNull())
        expression->SetResultEuid(expression->GetResultEuid(), false);
    int target = FindFirstEmptyExpression();
    if (target < 0) {
        m_lines.push_back(NewLine(nullptr));
        target = int(m_lines.size()) - 1;
    } else if (target == int(m_lines.size()) - 1) {
        m_lines.insert(m_lines.begin() + target, NewLine(nullptr));
    }
    expression->UpdateDependencies();
    ZCalcScopedExpression* line = GetLine(target);
    line->ReplaceExpression(expression, false);
    line->GetExpressionObject()->RefreshResultSource(line);
    MarkChanged(target, true);
    return false;
}

int ZCalcScopeContainer::InsertEmptyExpression(int index)
{
    if (index < 0) {
        m_lines.push_back(NewLine(nullptr));
        return 0;
    }
    if (index >= int(m_lines.size()))
        return 1;
    m_lines.insert(m_lines.begin() + index, NewLine(nullptr));
    MarkRangeChanged(index, int(m_lines.size()) - 1);
    RaiseChanged();
    return 0;
}

int ZCalcScopeContainer::MoveExpression(int from, int to)
{
    const int count = int(m_lines.size());
    if (from < 0 || from >= count || to < 0 || to > count || to == from)
        return -1;
    std::unique_ptr<ZCalcScopedExpression> line = std::move(m_lines[std::size_t(from)]);
    m_lines.erase(m_lines.begin() + from);
    int result;
    if (to < from) {
        m_lines.insert(m_lines.begin() + to, std::move(line));
        MarkRangeChanged(to, from);
        result = to;
    } else {
        m_lines.insert(m_lines.begin() + (to - 1), std::move(line));
        MarkRangeChanged(from, to - 1);
        result = to - 1;
    }
    RaiseChanged();
    return result;
}

bool ZCalcScopeContainer::RemoveExpression(int index, bool release, ICalculationTransactionInfo* info)
{
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr)
        return false;
    if (line->GetExpressionObject()) {
        CalcPointerList<CalcSymbol> referenced;
        line->CopyDependencies(referenced);
        CalcBindingList bindings;
        line->GetExpressionObject()->CollectBoundEntries(bindings);
        CalcSymbol* defined = line->GetResultSymbol(false);
        line->Remove(release, release);
        if (defined)
            Undefine(defined, info);
        SweepOrphans(referenced, info);
        ReleaseBindings(bindings);
    } else {
        qDebug() << "Unexpected state in RemoveExpression() where old scoped expression doesn't contain an "
                    "expression!";
    }
    if (m_lines.size() > 1) {
        m_lines.erase(m_lines.begin() + index);
        // Indices after the line shifted.
        m_changed.LineRemoved(index);
    } else {
        // The only line stays, as an empty line.
        m_lines[0] = NewLine(nullptr);
    }
    MarkRangeChanged(index, int(m_lines.size()) - 1);
    RaiseChanged();
    return true;
}

void ZCalcScopeContainer::DeleteLine(int index)
{
    m_lines.erase(m_lines.begin() + index);
    m_changed.LineRemoved(index);
    MarkRangeChanged(index, int(m_lines.size()) - 1);
}

bool ZCalcScopeContainer::RemoveLineIfEmpty(int index)
{
    if (index < 0 || index >= int(m_lines.size()) || !IsExpressionEmpty(index))
        return false;
    DeleteLine(index);
    return true;
}

bool ZCalcScopeContainer::TrimEmptyLines(bool removeAll, bool trimTrailing, bool keepLast)
{
    if (m_lines.empty())
        return false;
    int end = int(m_lines.size());
    if (keepLast && IsExpressionEmpty(end - 1))
        --end;
    bool removed = false;
    if (trimTrailing) {
        while (end > 0 && IsExpressionEmpty(end - 1)) {
            DeleteLine(end - 1);
            --end;
            removed = true;
        }
    }
    if (removeAll) {
        // One pass: the lines kept close up in order, the changed marks move
        // with their lines, and every line that moved is marked.
        std::vector<int> emptied;
        std::size_t write = 0;
        for (std::size_t read = 0; read < m_lines.size(); ++read) {
            if (int(read) < end && IsExpressionEmpty(int(read))) {
                emptied.push_back(int(read));
                continue;
            }
            if (write != read)
                m_lines[write] = std::move(m_lines[read]);
            ++write;
        }
        if (!emptied.empty()) {
            m_lines.resize(write);
            m_changed.LinesRemoved(emptied);
            MarkRangeChanged(emptied.front(), int(m_lines.size()) - 1);
            removed = true;
        }
    }
    return removed;
}

bool ZCalcScopeContainer::ApplyParseSettings(int index, const CalcExpressionOptions& settings, int value,
                                             bool& changed)
{
    Q_UNUSED(value);
    changed = false;
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr || line->GetFlags() == nullptr || line->GetFlags()->usesDC != settings.usesDC)
        return false;
    bool valueChanged = false;
    changed = line->SetOptionFlags(settings, true, valueChanged);
    if (changed)
        MarkChanged(index, true);
    return true;
}

void ZCalcScopeContainer::Clear(bool releaseSources)
{
    m_changed.Clear();
    std::vector<std::unique_ptr<ZCalcScopedExpression>> lines;
    lines.swap(m_lines);
    for (auto& line : lines) {
        if (ZCalcExpression* expression = line ? line->GetExpressionObject() : nullptr) {
            if (releaseSources) {
                CalcSourceRefreshExpression(expression->GetResultSource(), nullptr);
                expression->DropResultSource(false);
            } else {
                // The sources stay with the document; they let the line go.
                CalcSourceRefreshExpression(expression->GetResultSource(), nullptr);
                expression->ForgetResultSource();
            }
        }
        line.reset();
    }
    if (releaseSources) {
        for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s)) {
            if (!s->euid.isNull())
                CalcSourceDelete(s->euid, false);
        }
    }
    for (CalcSymbol* s = m_symbols.Next(nullptr); s; s = m_symbols.Next(s))
        ForgetPartner(s);
    m_symbols.Clear();
    m_morphs.clear();
    m_renames.clear();
    m_batchTable.reset();
    m_batchSymbol = nullptr;
}

// ---- placing an expression on a line ----

int ZCalcScopeContainer::MorphKind(ZCalcExpression* expression, const QUuid& euid) const
{
    int kind = expression->ResultKindFor(false);
    if (kind == 0) {
        if (CheckHasSecondByte(expression->GetCheckResult().sourceFlags))
            kind = 2;
        else if (!euid.isNull())
            kind = CalcSourceResultKind(euid, expression->AssignedSymbol() != nullptr);
    }
    return kind;
}

void ZCalcScopeContainer::RecordIdentity(int oldKind, const QUuid& oldEuid, int newKind, const QUuid& newEuid)
{
    Identity triple;
    if (DataClass(newKind) > 0)
        triple[std::size_t(DataClass(newKind) - 1)] = newEuid;
    if (DataClass(oldKind) > 0)
        triple[std::size_t(DataClass(oldKind) - 1)] = oldEuid;
    for (Identity& record : m_morphs) {
        bool match = false;
        for (std::size_t i = 0; i < 3; ++i)
            match = match || (!triple[i].isNull() && record[i] == triple[i]);
        if (match) {
            for (std::size_t i = 0; i < 3; ++i) {
                if (!triple[i].isNull())
                    record[i] = triple[i];
            }
            return;
        }
    }
    m_morphs.push_back(triple);
}

QUuid ZCalcScopeContainer::LookupIdentity(int oldKind, int newKind, const QUuid& oldEuid) const
{
    const int from = DataClass(oldKind), to = DataClass(newKind);
    if (from == 0 || to == 0 || oldEuid.isNull())
        return QUuid();
    for (const Identity& record : m_morphs) {
        if (record[std::size_t(from - 1)] == oldEuid)
            return record[std::size_t(to - 1)];
    }
    return QUuid();
}

void ZCalcScopeContainer::SubscribeBindings(const CalcBindingList& bindings)
{
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        for (const CalcBinding& binding : bindings)
            manager->SubscribeDataSet(binding.source, binding.run);
    }
}

void ZCalcScopeContainer::ReleaseBindings(const CalcBindingList& bindings)
{
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        for (const CalcBinding& binding : bindings)
            manager->UnsubscribeDataSet(binding.source, binding.run);
    }
}

void ZCalcScopeContainer::Place(Variant variant, int target, int from, ZCalcExpression* expression,
                                const QUuid& euid, ICalculationTransactionInfo* info)
{
    ZCalcScopedExpression* line = GetLine(target);
    ZCalcScopedExpression* identityLine = variant == Variant::Move ? GetLine(from) : line;
    ZCalcExpression* old = identityLine ? identityLine->GetExpressionObject() : nullptr;
    ZCalcExpression* targetOld = line->GetExpressionObject();
    const bool fill = variant == Variant::Fill || variant == Variant::FillKeepIdentity;
    const int recordKind = info ? info->GetKind() : 1;
    // The parse checked the tree without computing it: the line's value and
    // bindings are made here, with the names as they stand now.
    if (expression->HasTree())
        expression->Recheck(nullptr);

    // What the old lines held, before they let go of it.
    CalcPointerList<CalcSymbol> noted;
    CalcPointerList<CalcSymbol> notedFrom;
    CalcBindingList oldBindings;
    CalcBindingList fromBindings;
    CalcSymbol* oldDefined = nullptr;
    CalcSymbol* targetDefined = nullptr;
    if (!fill && targetOld) {
        line->CopyDependencies(noted);
        targetOld->CollectBoundEntries(oldBindings);
        targetDefined = line->GetResultSymbol(false);
    }
    if (variant == Variant::Move && old) {
        identityLine->CopyDependencies(notedFrom);
        old->CollectBoundEntries(fromBindings);
    }
    oldDefined = variant == Variant::Move ? nullptr : targetDefined;
    quint32 keptFlag = 0;
    if ((variant == Variant::Redefine || variant == Variant::Move) && old)
        keptFlag = old->GetCheckResult().flags & 0x1000000;
    if (keptFlag)
        expression->AddCheckFlags(keptFlag, 0);

    // The identity of the new expression's result source.
    bool morph = false;
    bool prepared = false;
    int oldKind = 0;
    QUuid oldEuid;
    int reason = variant == Variant::Redefine || variant == Variant::Move ? 2 : 3;
    if (m_identityManagement && expression->HasTree()) {
        const int newKind = MorphKind(expression, euid);
        if (!euid.isNull()) {
            if (fill) {
                expression->SetResultEuid(euid, false);
                if (ZCalcDataSourceManager* manager = SourceManager())
                    if (CalcSymbol* symbol = expression->AssignedSymbol())
                        manager->LinkSymbol(symbol);
            } else {
                if (old) {
                    oldEuid = old->GetResultEuid();
                    oldKind = old->ResultKindFor(true);
                    CalcSourceCalculationChanged(oldEuid);
                    old->Clear(true);
                }
                morph = DataClass(oldKind) != DataClass(newKind) && newKind != 0 && !oldEuid.isNull();
                expression->SetResultEuid(euid, false);
            }
        } else if (!fill && old && !old->GetResultEuid().isNull()) {
            oldEuid = old->GetResultEuid();
            oldKind = old->ResultKindFor(true);
            CalcSourceCalculationChanged(oldEuid);
            old->Clear(true);
            if (DataClass(oldKind) != DataClass(newKind) && newKind != 0) {
                morph = true;
                const QUuid reused = variant == Variant::Redefine || variant == Variant::Move
                                         ? LookupIdentity(oldKind, newKind, oldEuid)
                                         : QUuid();
                if (!reused.isNull() && (CalcSourceFind(reused) || CalcSourceCanRestore(reused))) {
                    expression->SetResultEuid(reused, true);
                    if (info)
                        info->SetIdentityReused(true);
                } else {
                    expression->CreateResultSource(false);
                    prepared = true;
                }
            } else {
                expression->SetResultEuid(oldEuid, false);
            }
        } else if (variant == Variant::FillKeepIdentity) {
            // The name's earlier source becomes this line's.
            const CalcSymbol* symbol = expression->AssignedSymbol();
            oldEuid = symbol ? symbol->euid : QUuid();
            oldKind = 1;
            if (!oldEuid.isNull() && expression->ResultKindFor(false) != 1) {
                expression->CreateResultSource(false);
                prepared = true;
                morph = true;
            } else if (!oldEuid.isNull()) {
                expression->SetResultEuid(oldEuid, false);
            } else {
                expression->CreateResultSource(false);
                prepared = true;
            }
        } else {
            expression->CreateResultSource(false);
            prepared = true;
        }
    }

    // Common steps.
    expression->UpdateDependencies();
    CalcBindingList newBindings;
    if (variant == Variant::Move) {
        // The defining line becomes empty; its identity went with the definition.
        auto empty = std::make_unique<ZCalcExpression>();
        empty->SetNameScopes(expression->GetNameScopes());
        identityLine->ReplaceExpression(empty.release(), !(info && info->IsRestore()));
        if (recordKind == 2 && targetOld)
            targetOld->DropResultSource(false);
    }
    line->ReplaceExpression(expression, !(info && info->IsRestore()));
    expression = line->GetExpressionObject();
    // A tree whose source was not ready binds now.
    const int newKind = expression->ResultKindFor(false);
    if (morph) {
        reason = 4;
        CalcSourceRefreshExpression(expression->GetResultSource(), line);
        if (prepared) {
            prepared = !expression->RegisterResultSource() || expression->GetResultEuid().isNull();
            if (!prepared)
                expression->CopySourceSettings(oldEuid);
        }
        RecordIdentity(oldKind, oldEuid, newKind, expression->GetResultEuid());
        expression->TransferResultSource(oldEuid, DataClass(oldKind), false,
                                         info ? info->GetKeepNames() : false);
        line->RaiseMorphed(oldEuid, recordKind);
    } else {
        expression->RefreshResultSource(line);
    }
    CalcSymbol* defined = line->GetResultSymbol(true);
    if (IsAcceptable(line->GetStatus()) && defined && !CheckIsTyped(expression->GetCheckResult().sourceFlags))
        defined->value = expression->GetCheckResult().value;
    if (!IsAcceptable(line->GetStatus()) && defined) {
        defined->kind = line->GetStatus() == CalcStatus::EmptyRightSide ? CalcSymbolKind::Undefined
                                                                        : CalcSymbolKind::Parameter;
        NotifyDependents(defined, info);
    }
    expression->CollectBoundEntries(newBindings);
    SubscribeBindings(newBindings);
    ReleaseBindings(oldBindings);
    if (variant == Variant::Move)
        ReleaseBindings(fromBindings);
    if (prepared)
        expression->RegisterResultSource();
    if (fill && defined && !expression->GetResultEuid().isNull())
        defined->euid = expression->GetResultEuid();

    if (variant == Variant::Replace && oldDefined && oldDefined != defined) {
        // The line names another symbol now.
        bool renamed = false;
        if (info && info->GetRenameMode() == 1 && defined) {
            if (RenameSymbol(oldDefined, defined, false, true) > 0)
                info->SetDependentsChanged(true);
            renamed = true;
        }
        const bool keptSource = !morph && !oldEuid.isNull() && expression->GetResultEuid() == oldEuid;
        if (keptSource && defined) {
            expression->RenameResultSource();
            PropagateChange(defined, 2, info);
            reason = 0;
        } else if (!renamed || oldDefined->definition == nullptr) {
            Undefine(oldDefined, nullptr);
        }
    }
    if (variant == Variant::Move && targetDefined && targetDefined != defined)
        Undefine(targetDefined, nullptr);
    if (defined && reason != 0)
        PropagateChange(defined, reason, info);
    if (variant == Variant::Replace)
        SweepOrphans(noted, info);
    if (variant == Variant::Move) {
        SweepOrphans(noted, info);
        SweepOrphans(notedFrom, info);
    }
    if (morph && variant != Variant::Fill)
        ZCalcExpression::DeleteSourceOfKind(oldEuid, DataClass(oldKind));
}

// ---- symbols and dependents ----

void ZCalcScopeContainer::ForgetPartner(CalcSymbol* symbol)
{
    // No source symbol keeps pointing at a scope symbol that goes.
    if (symbol->twin && symbol->twin->twin == symbol)
        symbol->twin->twin = nullptr;
    symbol->twin = nullptr;
    if (ZCalcDataSourceManager* manager = SourceManager()) {
        CalcSymbol* source = symbol->euid.isNull() ? nullptr : manager->FindSymbolByEUID(symbol->euid);
        if (source && source->twin == symbol)
            source->twin = nullptr;
        source = manager->FindSymbol('[' + symbol->name + ']');
        if (source && source->twin == symbol)
            source->twin = nullptr;
    }
}

void ZCalcScopeContainer::Undefine(CalcSymbol* symbol, ICalculationTransactionInfo* info)
{
    if (symbol == nullptr)
        return;
    symbol->kind = CalcSymbolKind::Undefined;
    NotifyDependents(symbol, info);
    FreeChain(symbol->dependencies);
    symbol->dependencies = nullptr;
}

void ZCalcScopeContainer::NotifyDependents(CalcSymbol* symbol, ICalculationTransactionInfo* info)
{
    ZCalcDependencyTable table(m_symbols, SingleSymbol(symbol), false);
    CalcPointerList<CalcSymbol> dependents;
    int ready = 0;
    table.CollectDependents(symbol, dependents, ready);
    LineRoots roots;
    for (CalcSymbol* d : dependents) {
        const int index = FindDefiningLine(d, roots);
        if (ZCalcScopedExpression* line = GetLine(index)) {
            line->MarkSymbolReferences(symbol, false, !(info && info->IsRestore()), true);
            MarkChanged(index, false);
            if (info) {
                info->SetDependentsChanged(true);
                if (!d->euid.isNull())
                    info->AddSymbolEuid(d, d->euid);
            }
        }
        d->kind = CalcSymbolKind::Parameter;
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        if (IsAssignmentRoot(line->GetRoot()) || !line->IsUnnamedWithDependencies() ||
            !line->DependsOn(symbol))
            continue;
        line->MarkSymbolReferences(symbol, false, info && info->IsRestore(), false);
        MarkChanged(int(i), false);
    }
    RaiseChanged();
}

int ZCalcScopeContainer::FindDefiningLine(const CalcSymbol* symbol, LineRoots& roots) const
{
    if (symbol == nullptr || symbol->definition == nullptr)
        return -1;
    if (!roots.made) {
        roots.roots.clear();
        roots.roots.reserve(m_lines.size());
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (const CalcNode* root = m_lines[i] ? m_lines[i]->GetRoot() : nullptr)
                roots.roots.emplace_back(root, int(i));
        }
        std::stable_sort(roots.roots.begin(), roots.roots.end(), [](const auto& a, const auto& b) {
            return std::less<const CalcNode*>()(a.first, b.first);
        });
        roots.made = true;
    }
    const auto it = std::lower_bound(roots.roots.begin(), roots.roots.end(), symbol->definition,
                                     [](const auto& entry, const CalcNode* node) {
                                         return std::less<const CalcNode*>()(entry.first, node);
                                     });
    // A root holds one line at a time; anything else means the lines changed.
    if (it != roots.roots.end() && it->first == symbol->definition) {
        const ZCalcScopedExpression* line = GetLine(it->second);
        if (line && line->GetRoot() == symbol->definition)
            return it->second;
    }
    bool isAssignment = false;
    return FindDefiningExpression(symbol, false, isAssignment);
}

void ZCalcScopeContainer::UpdateDependent(CalcSymbol* dependent, CalcSymbol* source, int reason,
                                          ICalculationTransactionInfo* info, LineRoots& roots)
{
    const int index = FindDefiningLine(dependent, roots);
    ZCalcScopedExpression* line = GetLine(index);
    if (line == nullptr)
        return;
    ZCalcExpression* expression = line->GetExpressionObject();
    const CalcCheckResult before = expression->GetCheckResult();
    // Values the tree kept from the last evaluation are stale now.
    ZCalcEvaluator::ClearNodeValues(expression->GetRoot());
    const bool constantSource = source->kind == CalcSymbolKind::Constant && (reason == 1 || reason == 2);
    if (constantSource && IsAcceptable(before.status) && !CheckIsTyped(before.sourceFlags)) {
        // A constant result computes again from the new value.
        line->ValueChanged(false);
        dependent->value = expression->GetCheckResult().value;
        MarkChanged(index, false);
        return;
    }
    expression->Recheck(line);
    MarkChanged(index, false);
    const bool valid = IsAcceptable(expression->GetCheckResult().status);
    dependent->kind = valid ? CalcSymbolKind::Parameter : CalcSymbolKind::Undefined;
    if (valid) {
        if (!expression->GetResultEuid().isNull())
            expression->RefreshResultSource(line);
        if (CheckIsTyped(expression->GetCheckResult().sourceFlags)) {
            line->ValueChanged(true);
        } else {
            line->ValueChanged(false);
            dependent->value = expression->GetCheckResult().value;
        }
    }
    if (info && info->IsRestore() && (reason == 2 || reason == 3) &&
        info->FindSymbolEuid(dependent) == line->GetEUID() && !line->GetEUID().isNull())
        line->NotifyChanged(false);
    if (info && before.status != 0 && expression->GetCheckResult().status == 0)
        info->SetDependentsChanged(true);
}

void ZCalcScopeContainer::PropagateChange(CalcSymbol* symbol, int reason, ICalculationTransactionInfo* info)
{
    if (symbol == nullptr)
        return;
    if (!IsSourceSymbol(symbol) && IsSourceSymbol(symbol->twin))
        PropagateChange(symbol->twin, reason, info);
    ZCalcDependencyTable table(m_symbols, SingleSymbol(symbol), false);
    LineRoots roots;
    // Dependents in an order where every one comes after what it reads,
    // as far as cycles allow.
    CalcPointerList<CalcSymbol> done;
    done.Append(symbol);
    CalcPointerList<CalcSymbol> list;
    int ready = 0;
    table.CollectDependents(symbol, list, ready);
    while (!list.IsEmpty()) {
        if (ready == list.Count()) {
            for (CalcSymbol* d : list)
                UpdateDependent(d, symbol, reason, info, roots);
            break;
        }
        CalcPointerList<CalcSymbol> rest;
        if (ready == 0) {
            UpdateDependent(list.At(0), symbol, reason, info, roots);
            done.Append(list.At(0));
            for (int i = 1; i < list.Count(); ++i)
                rest.Append(list.At(i));
        } else {
            for (int i = 0; i < list.Count(); ++i) {
                if (i < ready) {
                    UpdateDependent(list.At(i), symbol, reason, info, roots);
                    done.Append(list.At(i));
                } else {
                    rest.Append(list.At(i));
                }
            }
        }
        if (rest.IsEmpty())
            break;
        if (rest.Count() == 1) {
            UpdateDependent(rest.At(0), symbol, reason, info, roots);
            break;
        }
        list.Clear();
        ready = 0;
        table.CollectDependentsOf(done, rest, list, ready);
        // Keys no longer reached still need their update.
        for (CalcSymbol* key : rest) {
            if (!list.Contains(key))
                list.Append(key);
        }
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_lines[i].get();
        if (line == nullptr)
            continue; // a placeholder
        if (IsAssignmentRoot(line->GetRoot()) || !line->DependsOn(symbol))
            continue;
        ZCalcExpression* expression = line->GetExpressionObject();
        const CalcCheckResult before = expression->GetCheckResult();
        expression->Recheck(line);
        const CalcCheckResult& after = expression->GetCheckResult();
        if (after.resultKind != before.resultKind || after.status != before.status ||
            after.value != before.value) {
            MarkChanged(int(i), false);
            if (info)
                info->SetDependentsChanged(true);
        }
    }
    RaiseChanged();
}

void ZCalcScopeContainer::SweepOrphans(const CalcPointerList<CalcSymbol>& symbols,
                                       ICalculationTransactionInfo* info)
{
    if (symbols.IsEmpty())
        return;
    ZCalcDependencyTable table(m_symbols, symbols, true);
    int lowest = -1;
    for (CalcSymbol* symbol : symbols) {
        if (symbol->scope != m_scope || m_symbols.Find(symbol->name) != symbol)
            continue;
        if (symbol->kind != CalcSymbolKind::Undefined)
            continue;
        if (info && !info->IsDiscardableEuid(symbol->euid))
            continue;
        if (table.HasDependents(symbol))
            continue;
        bool used = false;
        for (const auto& line : m_lines) {
            if (!line)
                continue; // a placeholder
            if (!IsAssignmentRoot(line->GetRoot()) && line->GetExpressionObject() &&
                line->GetExpressionObject()->GetDependencyList() &&
                line->GetExpressionObject()->GetDependencyList()->Contains(symbol)) {
                used = true;
                break;
            }
        }
        if (used)
            continue;
        const int pending = FindPendingAssignment(symbol, false);
        if (pending >= 0) {
            m_lines.erase(m_lines.begin() + pending);
            if (lowest < 0 || pending < lowest)
                lowest = pending;
        }
        ForgetPartner(symbol);
        m_symbols.RemoveAndRelease(symbol, true);
    }
    if (lowest >= 0) {
        m_changed.Clear();
        if (lowest < int(m_lines.size()))
            MarkRangeChanged(lowest, int(m_lines.size()) - 1);
        else
            MarkChanged(int(m_lines.size()) - 1, false);
    }
}

void ZCalcScopeContainer::CollectReaders(const CalcSymbol* symbol,
                                         std::vector<ZCalcScopedExpression*>& readers) const
{
    for (const auto& line : m_lines) {
        if (!line)
            continue; // a placeholder
        if (line->DependsOn(symbol))
            readers.push_back(line.get());
    }
}

// ---- work done by the classes that take a scope's lines in hand ----

void ZCalcScopeContainer::Save(QDomElement& element)
{
    ZCalcScopePersistence(*this).Save(element);
}

void ZCalcScopeContainer::Load(const QDomElement& element)
{
    ZCalcScopePersistence(*this).Load(element);
}

bool ZCalcScopeContainer::CopyFrom(ZCalcScopeContainer* source)
{
    return ZCalcScopeCommit(*this).CopyFrom(source);
}

bool ZCalcScopeContainer::CommitTo(ZCalcScopeContainer* target, const QList<QUuid>& euids,
                                   QMap<int, QUuid>& results)
{
    return ZCalcScopeCommit(*this).CommitTo(target, euids, results);
}

bool ZCalcScopeContainer::BeginSourceBatch(const QUuid& euid)
{
    return ZCalcScopeSymbolNotices(*this).BeginSourceBatch(euid);
}

bool ZCalcScopeContainer::IsInSourceBatch(const QUuid& euid, bool mark)
{
    return ZCalcScopeSymbolNotices(*this).IsInSourceBatch(euid, mark);
}

bool ZCalcScopeContainer::EndSourceBatch(const QUuid& euid)
{
    return ZCalcScopeSymbolNotices(*this).EndSourceBatch(euid);
}

void ZCalcScopeContainer::SymbolChanged(CalcSymbol* symbol, int code)
{
    ZCalcScopeSymbolNotices(*this).SymbolChanged(symbol, code);
}

void ZCalcScopeContainer::SymbolDetached(CalcSymbol* symbol)
{
    ZCalcScopeSymbolNotices(*this).SymbolDetached(symbol);
}

void ZCalcScopeContainer::SymbolsDetached(const QSet<const CalcSymbol*>& symbols)
{
    ZCalcScopeSymbolNotices(*this).SymbolsDetached(symbols);
}

int ZCalcScopeContainer::RenameSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol, bool useRecord,
                                      bool rightSidesOnly)
{
    return ZCalcScopeSymbolNotices(*this).RenameSymbol(oldSymbol, newSymbol, useRecord, rightSidesOnly);
}

bool ZCalcScopeContainer::ReplaceSymbol(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    return ZCalcScopeSymbolNotices(*this).ReplaceSymbol(oldSymbol, newSymbol);
}

void ZCalcScopeContainer::MarkLinesBoundTo(const QUuid& source, const QUuid& dataSet)
{
    ZCalcScopeSymbolNotices(*this).MarkLinesBoundTo(source, dataSet);
}

bool ZCalcScopeContainer::PushRenameRecord(CalcSymbol* newSymbol, CalcSymbol* oldSymbol)
{
    return ZCalcScopeSymbolNotices(*this).PushRenameRecord(newSymbol, oldSymbol);
}

bool ZCalcScopeContainer::IsTopRenameRecord(const CalcSymbol* symbol, const QByteArray& newName) const
{
    return ZCalcScopeSymbolNotices(const_cast<ZCalcScopeContainer&>(*this))
        .IsTopRenameRecord(symbol, newName);
}

bool ZCalcScopeContainer::ReplayRenameRecord(CalcSymbol* oldSymbol, CalcSymbol* newSymbol)
{
    return ZCalcScopeSymbolNotices(*this).ReplayRenameRecord(oldSymbol, newSymbol);
}

bool ZCalcScopeContainer::PopRenameRecord()
{
    return ZCalcScopeSymbolNotices(*this).PopRenameRecord();
}
