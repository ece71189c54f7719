/*
 * Replaces a line's expression in an order that lets the old result source survive, change class
 * or be deleted. Place first notes the dependencies, bindings and symbols of the old lines, then
 * settles which euid the new expression gets, and only then hands the expression to the line.
 * After that it brings the defined symbol up to date, swaps the data set subscriptions, renames or
 * undefines symbols that lost their line, and tells the readers. The locals morph, prepared and
 * reason carry the decisions of the identity step to these later steps.
 */
#include "Calculator/Scopes/ZCalcScopePlacement.h"

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Scopes/ICalculationTransactionInfo.h"
#include "Calculator/Scopes/ZCalcScopeContainer_p.h"
#include "Calculator/Scopes/ZCalcScopeDependents.h"
#include "Calculator/Scopes/ZCalcScopeIdentities.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

using ZCalcParserLib::ICalculationTransactionInfo;
using namespace CalcScopeRules;

// The checked tree decides first. If it gives 0, a set second byte in the source flags means kind
// 2, and failing that the source behind the euid is asked. With a null euid the result stays 0,
// which Place treats as no change of class.
int ZCalcScopePlacement::MorphKind(ZCalcExpression* expression, const QUuid& euid)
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

void ZCalcScopePlacement::Place(Variant variant, int target, int from, ZCalcExpression* expression,
                                const QUuid& euid, ICalculationTransactionInfo* info)
{
    ZCalcScopeDependents dependents(m_container);
    ZCalcScopedExpression* line = m_container.GetLine(target);
    // Only a move reads the from line: its expression supplies the identity, while the target's
    // own expression is tracked separately as targetOld.
    ZCalcScopedExpression* identityLine = variant == Variant::Move ? m_container.GetLine(from) : line;
    ZCalcExpression* old = identityLine ? identityLine->GetExpressionObject() : nullptr;
    ZCalcExpression* targetOld = line->GetExpressionObject();
    const bool fill = variant == Variant::Fill || variant == Variant::FillKeepIdentity;
    // Without a transaction the kind counts as 1, so a move then leaves the target's old result
    // source in place, since dropping it needs kind 2.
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
    // Must be read before ReplaceExpression below, because afterwards the line answers for the new
    // expression. A fill has no old content to note, so its lists stay empty.
    if (!fill && targetOld) {
        line->CopyDependencies(noted);
        targetOld->CollectBoundEntries(oldBindings);
        targetDefined = line->GetResultSymbol(false);
    }
    if (variant == Variant::Move && old) {
        identityLine->CopyDependencies(notedFrom);
        old->CollectBoundEntries(fromBindings);
    }
    // Stays null for a move, where the symbol the target used to define is handled through
    // targetDefined instead.
    oldDefined = variant == Variant::Move ? nullptr : targetDefined;
    // Bit 0x1000000 of the old check result is carried over when the same name is defined again or
    // moved. A plain replacement does not carry it over.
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
    // The reason passed to the readers at the end. A morph raises it to 4, and a source that is
    // merely renamed sets it to 0 because its readers have been told by then.
    int reason = variant == Variant::Redefine || variant == Variant::Move ? 2 : 3;
    if (m_container.m_identityManagement && expression->HasTree()) {
        const int newKind = MorphKind(expression, euid);
        if (!euid.isNull()) {
            if (fill) {
                expression->SetResultEuid(euid, false);
                if (ZCalcDataSourceManager* manager = m_container.SourceManager())
                    if (CalcSymbol* symbol = expression->AssignedSymbol())
                        manager->LinkSymbol(symbol);
            } else {
                if (old) {
                    // The euid and kind are saved before the old expression is cleared, as the
                    // record, the transfer and the final deletion still need them.
                    oldEuid = old->GetResultEuid();
                    oldKind = old->ResultKindFor(true);
                    CalcSourceCalculationChanged(oldEuid);
                    old->Clear(true);
                }
                // Classes are compared, not kinds. Going from kind 2 to kind 5 is no morph, as (5
                // - 1) % 3 + 1 is 2 as well, while going from 2 to 1 is one.
                morph =
                    ZCalcScopeIdentities::DataClass(oldKind) != ZCalcScopeIdentities::DataClass(newKind) &&
                    newKind != 0 && !oldEuid.isNull();
                expression->SetResultEuid(euid, false);
            }
        } else if (!fill && old && !old->GetResultEuid().isNull()) {
            oldEuid = old->GetResultEuid();
            oldKind = old->ResultKindFor(true);
            CalcSourceCalculationChanged(oldEuid);
            old->Clear(true);
            if (ZCalcScopeIdentities::DataClass(oldKind) != ZCalcScopeIdentities::DataClass(newKind) &&
                newKind != 0) {
                morph = true;
                const QUuid reused = variant == Variant::Redefine || variant == Variant::Move
                                         ? m_container.m_identities.Lookup(oldKind, newKind, oldEuid)
                                         : QUuid();
                // An earlier euid is taken back only if its source is still there or can be
                // restored. A Replace never looks one up, so its morph makes a new source.
                if (!reused.isNull() && (CalcSourceFind(reused) || CalcSourceCanRestore(reused))) {
                    expression->SetResultEuid(reused, true);
                    if (info)
                        info->SetIdentityReused(true);
                } else {
                    expression->CreateResultSource(false);
                    prepared = true;
                }
            } else {
                // The class is unchanged or the new kind is unknown (0), so the new expression
                // takes over the old source as it is.
                expression->SetResultEuid(oldEuid, false);
            }
        } else if (variant == Variant::FillKeepIdentity) {
            // The name's earlier source becomes this line's.
            const CalcSymbol* symbol = expression->AssignedSymbol();
            oldEuid = symbol ? symbol->euid : QUuid();
            oldKind = 1;
            // The earlier source is taken to be of kind 1. A result of another kind cannot take it
            // over, so a new source is made and the change is treated as a morph.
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
        // The emptied line keeps working in the same name scopes as the definition that left it.
        // It is replaced before the target line, so the two lines do not both hold the definition.
        empty->SetNameScopes(expression->GetNameScopes());
        identityLine->ReplaceExpression(empty.release(), !(info && info->IsRestore()));
        if (recordKind == 2 && targetOld)
            targetOld->DropResultSource(false);
    }
    // The expressions old and targetOld are not used past this point; what later steps need of
    // them was copied above.
    line->ReplaceExpression(expression, !(info && info->IsRestore()));
    expression = line->GetExpressionObject();
    // A tree whose source was not ready binds now.
    const int newKind = expression->ResultKindFor(false);
    if (morph) {
        reason = 4;
        CalcSourceRefreshExpression(expression->GetResultSource(), line);
        // The new source is registered here so that its euid exists for the record and the
        // transfer below. If that fails, prepared stays true and registration is tried again after
        // the bindings are subscribed.
        if (prepared) {
            prepared = !expression->RegisterResultSource() || expression->GetResultEuid().isNull();
            if (!prepared)
                expression->CopySourceSettings(oldEuid);
        }
        // Example: a column (kind 2) edited to a single value (kind 1) stores both euids in one
        // record, so the edit back finds the column's euid through Lookup(1, 2, ...).
        m_container.m_identities.Record(oldKind, oldEuid, newKind, expression->GetResultEuid());
        expression->TransferResultSource(oldEuid, ZCalcScopeIdentities::DataClass(oldKind), false,
                                         info ? info->GetKeepNames() : false);
        line->RaiseMorphed(oldEuid, recordKind);
    } else {
        expression->RefreshResultSource(line);
    }
    CalcSymbol* defined = line->GetResultSymbol(true);
    if (IsAcceptable(line->GetStatus()) && defined && !CheckIsTyped(expression->GetCheckResult().sourceFlags))
        defined->value = expression->GetCheckResult().value;
    // A line that failed its check still names a symbol. The symbol turns Undefined if the right
    // side is empty and Parameter otherwise, and its dependents hear of it at once.
    if (!IsAcceptable(line->GetStatus()) && defined) {
        defined->kind = line->GetStatus() == CalcStatus::EmptyRightSide ? CalcSymbolKind::Undefined
                                                                        : CalcSymbolKind::Parameter;
        dependents.NotifyDependents(defined, info);
    }
    expression->CollectBoundEntries(newBindings);
    // New data sets are subscribed before the old ones are released, so one that both expressions
    // read is not let go in between.
    m_container.SubscribeBindings(newBindings);
    m_container.ReleaseBindings(oldBindings);
    if (variant == Variant::Move)
        m_container.ReleaseBindings(fromBindings);
    if (prepared)
        expression->RegisterResultSource();
    // The symbol remembers the euid, which is where a later FillKeepIdentity looks for the name's
    // earlier source.
    if (fill && defined && !expression->GetResultEuid().isNull())
        defined->euid = expression->GetResultEuid();

    if (variant == Variant::Replace && oldDefined && oldDefined != defined) {
        // The line names another symbol now.
        bool renamed = false;
        // In rename mode 1 the readers of the old symbol are switched to the new one, and the
        // transaction learns of it only if something was in fact renamed.
        if (info && info->GetRenameMode() == 1 && defined) {
            if (m_container.RenameSymbol(oldDefined, defined, false, true) > 0)
                info->SetDependentsChanged(true);
            renamed = true;
        }
        // The same source under a new name: it is renamed and its readers are told with reason 2,
        // and the old symbol is not undefined here. Reason 0 then keeps the general announcement
        // below from repeating this.
        const bool keptSource = !morph && !oldEuid.isNull() && expression->GetResultEuid() == oldEuid;
        if (keptSource && defined) {
            expression->RenameResultSource();
            dependents.PropagateChange(defined, 2, info);
            // After a rename the old symbol is undefined only if it has no definition left;
            // without a rename it is undefined in either case.
            reason = 0;
        } else if (!renamed || oldDefined->definition == nullptr) {
            dependents.Undefine(oldDefined, nullptr);
        }
    }
    if (variant == Variant::Move && targetDefined && targetDefined != defined)
        dependents.Undefine(targetDefined, nullptr);
    if (defined && reason != 0)
        dependents.PropagateChange(defined, reason, info);
    if (variant == Variant::Replace)
        dependents.SweepOrphans(noted, info);
    if (variant == Variant::Move) {
        dependents.SweepOrphans(noted, info);
        dependents.SweepOrphans(notedFrom, info);
    }
    // Comes last because the record, the transfer and the morph notice above all work with the old
    // euid.
    if (morph && variant != Variant::Fill)
        ZCalcExpression::DeleteSourceOfKind(oldEuid, ZCalcScopeIdentities::DataClass(oldKind));
}
