/*
 * Converts one calculator line to and from its XML element. Save writes the options, the EUID and,
 * for a broken assignment, the line's status as attributes, then has the helper write the tree.
 * Read takes the attributes first, because the helper is told about the decimal conversion before
 * it loads the tree; it then settles the EUID with the assigned symbol and returns a new
 * expression owned by the caller. Status values go to the line through the helper, not into that
 * expression.
 */
#include "Calculator/Scopes/ZCalcLineElement.h"

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"
#include "Calculator/Persistence/ZCalcSaveOpenHelper.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Tree/CalcNode.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QDomElement>

void ZCalcLineElement::Save(QDomElement& element) const
{
    ZCalcSaveOpenHelper* helper = m_helper;
    const ZCalcExpression* expression = m_line.GetExpressionObject();
    if (!expression || helper == nullptr)
        return;
    const CalcExpressionOptions& options = expression->GetOptions();
    const auto flag = [](bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    element.setAttribute(QStringLiteral("UsesDeg"), flag(options.usesDeg));
    element.setAttribute(QStringLiteral("UsesDC"), flag(options.usesDC));
    element.setAttribute(QStringLiteral("UsesTM"), flag(options.usesTM));
    const QUuid euid = expression->GetResultEuid();
    // A null EUID is left out, and Read gets a null one back when the attribute is missing.
    if (!euid.isNull())
        element.setAttribute(QStringLiteral("EUID"), euid.toString());
    const CalcNode* root = expression->GetRoot();
    if (root && root->type == CalcNodeType::BadAssignment) {
        const int status = m_line.GetStatus();
        element.setAttribute(QStringLiteral("ExpValidity"), status);
        if (status == CalcStatus::BadCharacter) {
            const QChar character = m_line.GetStatusChar();
            // An unset character is written as empty text, which Read skips, so the line's
            // character is then not set.
            element.setAttribute(QStringLiteral("UnknownChar"),
                                 character.isNull() ? QString() : QString(character));
        }
    }
    if (root)
        helper->SaveRoot(element, root);
}

std::unique_ptr<ZCalcExpression> ZCalcLineElement::Read(QDomElement& element)
{
    ZCalcSaveOpenHelper* helper = m_helper;
    if (helper == nullptr)
        return nullptr;
    // A missing attribute reads as an empty string and so counts as off.
    const auto flag = [&](const char* name) {
        const QString value = element.attribute(QLatin1String(name));
        return value == QLatin1String("TRUE") || value == QLatin1String("1");
    };
    CalcExpressionOptions options;
    options.usesDeg = flag("UsesDeg");
    options.usesDC = flag("UsesDC");
    options.usesTM = flag("UsesTM");
    QUuid euid;
    if (element.hasAttribute(QStringLiteral("EUID")))
        euid = QUuid(element.attribute(QStringLiteral("EUID")));
    if (element.hasAttribute(QStringLiteral("ExpValidity"))) {
        bool ok = false;
        int value = element.attribute(QStringLiteral("ExpValidity")).toInt(&ok, 10);
        if (!ok)
            value = 0;
        helper->SetValidity(&m_line, value);
        const QString unknown = element.attribute(QStringLiteral("UnknownChar"));
        if (value == CalcStatus::BadCharacter && element.hasAttribute(QStringLiteral("UnknownChar")) &&
            !unknown.isEmpty())
            helper->SetUnknownChar(&m_line, unknown.at(0));
    }
    // The saved setting is still in the options here and is handed over with the current one. It
    // is overwritten only after the tree is loaded.
    const bool nowComma = helper->UsesDecimalComma();
    helper->SetDecimalConversion(options.usesDC, nowComma);
    CalcNode* root = nullptr;
    helper->LoadRoot(element, root);
    if (root && root->type == CalcNodeType::Assignment && root->left.symbol && !euid.isNull()) {
        CalcSymbol* symbol = root->left.symbol;
        if (symbol->euid.isNull()) {
            symbol->euid = euid;
        } else if (symbol->euid != euid) {
            // The symbol already has another EUID. A match of 1 gives it the saved one, 2 makes
            // the expression take the symbol's, and with other results the two stay different.
            const int match = CalcSourceMatchAssignment(euid, symbol);
            if (match == 1)
                symbol->euid = euid;
            else if (match == 2)
                euid = symbol->euid;
        }
    }
    options.usesDC = nowComma;
    CalcCheckResult check;
    // A line with a tree is returned with SyntaxError as its status; without a tree this becomes
    // NoTree below.
    check.status = CalcStatus::SyntaxError;
    auto loaded = std::make_unique<ZCalcExpression>(options, root, check, euid);
    loaded->SetNameScopes(helper->GetNameScopes());
    if (root == nullptr) {
        // A line without a tree keeps the EUID it was saved with.
        loaded->GetCheckResult().status = CalcStatus::NoTree;
    }
    return loaded;
}
