/*
 * Moves lines between two scopes as text: each text is parsed again in the receiving scope and
 * handed to that scope's own insert or assign, so symbols and dependencies are rebuilt there
 * rather than shared. The tag set while copying is what links a working line to its origin when
 * the lines go back. The commit runs in two passes over the same decisions: a dry run that parses
 * every text it means to write, then the writing itself. The two passes choose their texts by the
 * same rules, so a change to one has to be made in the other. All parsing borrows the container's
 * parser, whose current scope is put back afterwards.
 */
#include "Calculator/Scopes/ZCalcScopeCommit.h"

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcDataSourceManager.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "Calculator/Scopes/ICalculationTransactionInfo.h"
#include "Calculator/Scopes/ZCalcDependencyTable.h"
#include "Calculator/Scopes/ZCalcScopeContainer_p.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Scopes/ZCalcTransactionInfo.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <algorithm>

using ZCalcParserLib::ICalculationTransactionInfo;
using namespace CalcScopeRules;

// Goes through the container's InsertExpression or AssignExpression with moving allowed, so a text
// that defines a name already defined on another line takes that definition over instead of being
// refused as a duplicate.
int ZCalcScopeCommit::PlaceText(const QString& text, int index, bool insert, const QUuid& euid,
                                ICalculationTransactionInfo* info)
{
    if (m_container.m_parser == nullptr || text.isEmpty())
        return -1;
    // The parser's current scope belongs to whoever set it before, so it is remembered here and
    // restored as soon as the expression has been taken, before the early returns below.
    const int current = m_container.m_parser->GetCurrentScope();
    m_container.m_parser->Reset();
    m_container.m_parser->SetCurrentScope(m_container.m_scope);
    m_container.m_parser->Parse(text, false);
    ZCalcExpression* expression = m_container.m_parser->TakeCurrentExpression();
    m_container.m_parser->SetCurrentScope(current);
    // The taken expression belongs to this method until the container accepts it. It is therefore
    // deleted here when it has no tree, and again below when the container answers a code other
    // than 0.
    if (expression == nullptr || !expression->HasTree()) {
        delete expression;
        return -1;
    }
    int placed = -1;
    const int code = insert ? m_container.InsertExpression(index, expression, true, euid, info, placed)
                            : m_container.AssignExpression(index, expression, true, euid, info, placed);
    if (code != 0) {
        delete expression;
        return -1;
    }
    return placed;
}

// An empty source is a success with nothing copied, while a null source is a failure. When it
// fails midway, the lines copied so far stay in the working scope.
bool ZCalcScopeCommit::CopyFrom(ZCalcScopeContainer* source)
{
    if (source == nullptr)
        return false;
    if (source->IsScopeEmpty())
        return true;
    // Inserting needs an existing line to insert before. This empty line serves as that anchor and
    // is pushed down by each copy, so it ends up last.
    m_container.EnsureLine(0, true);
    for (int i = 0; i < source->GetExpressionCount(); ++i) {
        ZCalcScopedExpression* line = source->GetLine(i);
        if (line == nullptr)
            continue;
        ZCalcTransactionInfo info(0);
        const int placed = PlaceText(line->GetText(0x20), i, true, QUuid(), &info);
        ZCalcScopedExpression* copy = m_container.GetLine(placed);
        // The tag is the source index, not the copy's own index. The two can part once the working
        // lines are moved or removed, and the commit finds the origin through the tag alone.
        if (copy)
            copy->SetTag(i);
        // A line that is not copied whole would be removed from the source
        // by the commit: the copy fails instead.
        const bool acceptable = CalcCheckResult::IsStatusAcceptable(line->GetStatus());
        // A source line whose own status is not acceptable may be copied with a bad status, as
        // long as a copy exists. Only a line that was acceptable has to stay so.
        if (!source->IsExpressionEmpty(i) &&
            (copy == nullptr || (acceptable && !CalcCheckResult::IsStatusAcceptable(copy->GetStatus()))))
            return false;
    }
    // Drops surplus empty lines at the end but keeps the last one, so the working scope still ends
    // in an empty line.
    m_container.TrimEmptyLines(false, true, true);
    return true;
}

// The expression is only looked at, not taken: the Reset after the check clears it from the
// parser, and the scope's lines are not touched. The status has to be read before that Reset.
bool ZCalcScopeCommit::ParsesAcceptably(const QString& text)
{
    if (m_container.m_parser == nullptr || text.isEmpty())
        return false;
    const int current = m_container.m_parser->GetCurrentScope();
    m_container.m_parser->Reset();
    m_container.m_parser->SetCurrentScope(m_container.m_scope);
    m_container.m_parser->Parse(text, false);
    const ZCalcExpression* expression = m_container.m_parser->GetCurrentExpression();
    const bool acceptable = expression && expression->HasTree() &&
                            CalcCheckResult::IsStatusAcceptable(expression->GetCheckResult().status);
    m_container.m_parser->Reset();
    m_container.m_parser->SetCurrentScope(current);
    return acceptable;
}

bool ZCalcScopeCommit::CommitWouldParse(ZCalcScopeContainer* target)
{
    // Every text the commit would place, read from the target without
    // changing it, parsed here in the working scope first: a working line
    // that parses acceptably must still do so in the form the commit gives it.
    for (int g = 0; g < m_container.GetExpressionCount(); ++g) {
        // Empty lines and lines that are already unacceptable are passed over, so a line the user
        // left broken does not block the commit.
        ZCalcScopedExpression* line = m_container.GetLine(g);
        if (line == nullptr || m_container.IsExpressionEmpty(g) ||
            !CalcCheckResult::IsStatusAcceptable(line->GetStatus()))
            continue;
        const QString workingText = line->GetText(0);
        const int tag = line->GetTag();
        ZCalcScopedExpression* source = tag >= 0 ? target->GetLine(tag) : nullptr;
        QString placed = workingText;
        if (source) {
            bool isAssignment = false;
            // Looks the target line up by its result symbol, as the commit does, and not by the
            // tag directly. If no line defines that symbol, the commit writes nothing for it, so
            // there is nothing to test.
            const int h = target->FindDefiningExpression(source->GetResultSymbol(true), true, isAssignment);
            ZCalcScopedExpression* targetLine = target->GetLine(h);
            if (targetLine == nullptr)
                continue;
            const QString targetText = targetLine->GetText(0);
            if (workingText == targetText)
                continue;
            const CalcSymbol* newName = line->GetResultSymbol(true);
            const CalcSymbol* oldName = targetLine->GetResultSymbol(true);
            const bool sameName = newName && oldName && newName->name == oldName->name;
            // With a new name on a line that has an EUID, the commit writes the old name with the
            // new right side and renames afterwards, so that mixed text is what must parse. If the
            // right sides are equal, only the rename happens and no text is tested.
            if (!sameName && !targetLine->GetEUID().isNull()) {
                const int workingEquals = workingText.indexOf(QLatin1Char('='));
                const int targetEquals = targetText.indexOf(QLatin1Char('='));
                const QString workingRight = workingEquals < 0 ? QString() : workingText.mid(workingEquals);
                const QString targetRight = targetEquals < 0 ? QString() : targetText.mid(targetEquals);
                if (workingRight == targetRight || oldName == nullptr)
                    continue;
                placed = QString::fromUtf8(oldName->name) + workingRight;
            }
        }
        if (!ParsesAcceptably(placed))
            return false;
    }
    return true;
}

// A target without content simply receives every line. Otherwise lines are matched by tag:
// unmatched target lines are removed, untagged working lines inserted, and the rest rewritten only
// where their text differs.
bool ZCalcScopeCommit::CommitTo(ZCalcScopeContainer* target, const QList<QUuid>& euids,
                                QMap<int, QUuid>& results)
{
    if (target == nullptr)
        return false;
    // Nothing is half-committed: a line that would no longer parse fails the
    // commit before the target changes.
    if (!CommitWouldParse(target))
        return false;
    QMap<int, int> indexByTag;
    const int n = m_container.GetExpressionCount();
    if (target->IsScopeEmpty()) {
        target->EnsureLine(0, true);
        for (int i = 0; i < n; ++i) {
            ZCalcTransactionInfo info(1);
            const int placed = ZCalcScopeCommit(*target).PlaceText(m_container.GetLine(i)->GetText(0), i,
                                                                   true, euids.value(i), &info);
            if (placed >= 0)
                indexByTag.insert(m_container.GetLine(i)->GetTag(), placed);
        }
        target->TrimEmptyLines(false, true, true);
    } else {
        // The result symbols are noted before anything is removed, because removals and inserts
        // shift the indices that the tags refer to. The symbol still finds its line afterwards.
        std::vector<CalcSymbol*> noted(std::size_t(n), nullptr);
        std::vector<bool> kept(std::size_t(target->GetExpressionCount()), false);
        for (int i = 0; i < n; ++i) {
            const int tag = m_container.GetLine(i)->GetTag();
            if (tag < 0 || tag >= int(kept.size()))
                continue;
            noted[std::size_t(i)] = target->GetLine(tag)->GetResultSymbol(true);
            kept[std::size_t(tag)] = true;
        }
        for (int t = int(kept.size()) - 1; t >= 0; --t) {
            if (!kept[std::size_t(t)]) {
                ZCalcTransactionInfo info(1);
                target->RemoveExpression(t, false, &info);
            }
        }
        // A trailing empty line gives the inserts below a line to insert before, since
        // InsertExpression refuses an index equal to the line count.
        if (target->GetExpressionCount() == 0 || !target->IsExpressionEmpty(target->GetExpressionCount() - 1))
            target->m_lines.push_back(target->NewLine(nullptr));
        for (int g = 0; g < n; ++g) {
            ZCalcScopedExpression* line = m_container.GetLine(g);
            const int tag = line->GetTag();
            ZCalcTransactionInfo info(1);
            if (tag < 0) {
                const int placed =
                    ZCalcScopeCommit(*target).PlaceText(line->GetText(0), g, true, euids.value(g), &info);
                if (placed >= 0)
                    indexByTag.insert(tag, placed);
                continue;
            }
            bool isAssignment = false;
            const int h = target->FindDefiningExpression(noted[std::size_t(g)], true, isAssignment);
            ZCalcScopedExpression* targetLine = target->GetLine(h);
            if (targetLine == nullptr)
                continue;
            const QString workingText = line->GetText(0);
            const QString targetText = targetLine->GetText(0);
            if (workingText == targetText)
                continue;
            const QUuid euid = targetLine->GetEUID();
            const CalcSymbol* newName = line->GetResultSymbol(true);
            const CalcSymbol* oldName = targetLine->GetResultSymbol(true);
            // With the name unchanged, or without a source to rename, the whole working text can
            // be assigned in one step under the line's present EUID.
            if ((newName && oldName && newName->name == oldName->name) || euid.isNull()) {
                ZCalcScopeCommit(*target).PlaceText(workingText, g, false, euid, &info);
                continue;
            }
            const int workingEquals = workingText.indexOf(QLatin1Char('='));
            const int targetEquals = targetText.indexOf(QLatin1Char('='));
            const QString workingRight = workingEquals < 0 ? QString() : workingText.mid(workingEquals);
            const QString targetRight = targetEquals < 0 ? QString() : targetText.mid(targetEquals);
            // For a target "A = 1" and a working line "B = 2", the text assigned is "A= 2", and
            // the source is then renamed to B. Keeping the old name during the assignment leaves
            // the line's identity in place, and the rename is passed on through the source.
            if (workingRight != targetRight && oldName)
                ZCalcScopeCommit(*target).PlaceText(QString::fromUtf8(oldName->name) + workingRight, g, false,
                                                    euid, &info);
            if (newName)
                CalcSourceRename(euid, QString::fromUtf8(newName->name));
        }
    }
    // Only lines that were inserted have an entry in indexByTag, so lines rewritten or renamed in
    // place are not reported. A line whose EUID is null is left out as well.
    for (int i = 0; i < n; ++i) {
        const int tag = m_container.GetLine(i)->GetTag();
        const auto it = indexByTag.constFind(tag);
        if (it == indexByTag.constEnd())
            continue;
        const QUuid euid = target->GetLine(it.value()) ? target->GetLine(it.value())->GetEUID() : QUuid();
        if (!euid.isNull())
            results.insert(tag, euid);
    }
    return true;
}
