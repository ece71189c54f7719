/*
 * Writes a scope's lines as XML elements keyed by line index and rebuilds the scope from them in
 * two phases. Both directions place a helper in the container for the length of the pass and reset
 * it at the end, so state such as recorded validities lasts only that long. Loading first reads
 * the accepted elements into the line array, then walks the array in index order to check lines,
 * bind them and announce the names they define. A line with undefined names is parked in the
 * helper until an announcement makes it ready.
 */
#include "Calculator/Persistence/ZCalcScopePersistence.h"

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

void ZCalcScopePersistence::Save(QDomElement& element)
{
    m_container.m_helper = std::make_unique<ZCalcSaveOpenHelper>(&m_container, m_container.m_scope, 1.1);
    element.setAttribute(QStringLiteral("Scope"), m_container.m_scope);
    element.setAttribute(QStringLiteral("Count"), int(m_container.m_lines.size()));
    element.setAttribute(QStringLiteral("RulesVersion"), QStringLiteral("1.1"));
    QDomDocument document = element.ownerDocument();
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        if (!m_container.m_lines[i] || m_container.m_lines[i]->GetExpressionObject() == nullptr)
            continue;
        QDomElement child = document.createElement(QStringLiteral("Expression"));
        child.setAttribute(QStringLiteral("Index"), int(i));
        m_container.m_lines[i]->Save(child);
        element.appendChild(child);
    }
    m_container.m_helper.reset();
}

void ZCalcScopePersistence::Load(const QDomElement& element)
{
    bool ok = false;
    double rules = element.attribute(QStringLiteral("RulesVersion"), QStringLiteral("1.0")).toDouble(&ok);
    if (!ok)
        rules = 1.0;
    m_container.m_helper = std::make_unique<ZCalcSaveOpenHelper>(&m_container, m_container.m_scope, rules);
    int loaded = 0;
    for (QDomElement child = element.firstChildElement(QStringLiteral("Expression")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("Expression"))) {
        const int index = ZCalcSaveOpenHelper::ReadIntAttribute(child, QStringLiteral("Index"), -1);
        if (index < 0)
            continue;
        // The index sizes the array below, so without this bound one element could demand a huge
        // allocation.
        if (index >= ZCalcScopeContainer::kMaxLoadedLines) {
            qDebug() << "Calculator load: line index" << index << "of scope" << m_container.m_scope
                     << "exceeds" << ZCalcScopeContainer::kMaxLoadedLines - 1
                     << "; the expression is skipped";
            continue;
        }
        // An index already covered, repeated or out of order, loads into the existing slot: after
        // 0 and 3, loaded is 4, so 1 fills its placeholder.
        if (index < loaded) {
            ZCalcScopedExpression* line = m_container.GetLine(index);
            if (line->GetContainer() == nullptr)
                line->SetContainer(&m_container);
            line->Load(child);
            continue;
        }
        // The lines between stay placeholders, made only when asked for.
        m_container.m_lines.resize(std::size_t(index));
        auto line = std::make_unique<ZCalcScopedExpression>(&m_container, nullptr);
        line->Load(child);
        // WasDamaged tells only of the last tree read, so the result is recorded before the next
        // line loads.
        if (m_container.m_helper->WasDamaged())
            m_container.m_helper->SetValidity(line.get(), -CalcStatus::SyntaxError);
        m_container.m_lines.push_back(std::move(line));
        loaded = index + 1;
    }
    // Needs the validities held by the helper, so it runs before the reset.
    ResolveAfterLoad();
    m_container.m_helper.reset();
}

void ZCalcScopePersistence::ResolveAfterLoad()
{
    if (m_container.m_lines.empty())
        return;
    for (std::size_t i = 0; i < m_container.m_lines.size(); ++i) {
        ZCalcScopedExpression* line = m_container.m_lines[i].get();
        // Marked ahead of the null test, so placeholders are reported too.
        m_container.MarkChanged(int(i), false);
        if (line == nullptr || line->GetExpressionObject() == nullptr)
            continue;
        CalcPointerList<CalcSymbol> unresolved;
        CalcPointerList<CalcSymbol> referenced;
        line->CheckAndCollect(&unresolved, &referenced, true);
        int saved = 0;
        if (m_container.m_helper->GetValidity(line, saved) && saved == -CalcStatus::SyntaxError) {
            // A damaged tree was dropped on reading.
            line->SetStatus(CalcStatus::SyntaxError);
            continue;
        }
        if (line->GetStatus() == CalcStatus::MisplacedAssignSign &&
            m_container.m_helper->GetValidity(line, saved)) {
            QChar character;
            if (m_container.m_helper->GetUnknownChar(line, character))
                line->SetStatusAndText(saved, QString(character));
            else
                line->SetStatus(saved);
        }
        // A calculated column without a twin also makes the line wait; adding it before
        // RemoveDefined lets a column announced by an earlier line drop out again.
        for (CalcSymbol* symbol : referenced) {
            if (symbol->kind == CalcSymbolKind::CalculatedColumn && symbol->twin == nullptr)
                unresolved.Append(symbol);
        }
        m_container.m_helper->RemoveDefined(unresolved);
        if (!unresolved.IsEmpty()) {
            m_container.m_helper->AddPending(int(i), unresolved);
            continue;
        }
        // Stored before the name is announced, so lines released by it find the value in place.
        if (CalcSymbol* defined = line->GetResultSymbol(false)) {
            if (line->IsValid(false) && !CheckIsTyped(line->GetCheckResult()->sourceFlags))
                defined->value = line->GetValue();
        }
        // The name is announced even when binding fails, so lines waiting for it are still
        // released.
        if (line->Bind(true))
            m_container.m_helper->SymbolDefined(line->GetResultSymbol(false));
        else if (CalcSymbol* defined = line->GetResultSymbol(false))
            m_container.m_helper->SymbolDefined(defined);
        while (m_container.m_helper->ReadyCount() > 0) {
            ZCalcScopedExpression* ready = m_container.GetLine(m_container.m_helper->TakeReady());
            if (ready == nullptr)
                continue;
            ready->Check(true);
            ready->Bind(true);
            CalcSymbol* defined = ready->GetResultSymbol(false);
            if (defined == nullptr)
                break;
            if (ready->IsValid(false) && !CheckIsTyped(ready->GetCheckResult()->sourceFlags))
                defined->value = ready->GetValue();
            m_container.m_helper->SymbolDefined(defined);
        }
    }
    m_container.RaiseChanged();
}
