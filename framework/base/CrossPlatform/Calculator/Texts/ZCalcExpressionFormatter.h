#pragma once

// Writes a parsed expression tree back out as text: the display text as the
// user would type it (with the user's own blanks), the rich text of the
// expression editor (HTML colour spans, parts in error in red), the postfix
// text of the diagnostics, and MathML for the formula renderer. The formatter
// only reads the tree, the check result and the symbols.
//
// Every name, unit, run and error text that reaches rich text or MathML is
// escaped ("&", "<", ">" and the double quote), so the output is always
// well-formed whatever the names hold. Trees of any depth are written without
// deep recursion. Any thread, as long as nobody edits the tree meanwhile.
// Each form has a writer of its own (ZCalcDisplayWriter, ZCalcPostfixWriter,
// ZCalcMathMLWriter over ZCalcTreeWriter); the formatter holds the settings
// and frames the MathML with its value.

#include "Calculator/Checks/CalcCheckResult.h"
#include "Calculator/Parsing/CalcExpressionOptions.h"

#include <QString>
#include <QUuid>

struct CalcNode;
class ICalcTextEnvironment;

class ZCalcExpressionFormatter
{
public:
    // rich: colour spans and "&nbsp;" blanks in the display text.
    // omitName: an assignment's text starts at "=".
    // addRunName: column references that name no run get the manager's text 1.
    // byEuid: data-source symbols are written by their EUID.
    // omitUnit: the unit of a column reference is left out unless a run is named.
    // The environment may be null (no units, runs, registered texts or source
    // formats; table operator names; left to right).
    ZCalcExpressionFormatter(const CalcExpressionOptions& options, const CalcNode* root,
                             const CalcCheckResult& check, const QUuid& resultEuid, bool rich, bool omitName,
                             bool addRunName, bool byEuid, bool omitUnit,
                             ICalcTextEnvironment* environment = nullptr);

    // Direction marks around assignment names and "=", and before operators
    // and brackets in right-to-left languages; on by default.
    void SetDirectionMarks(bool marks) { m_marks = marks; }

    // Empty without a root.
    void GetDisplayText(QString& out) const;
    void GetPostfixText(QString& out) const;
    // tableRow: a table row of a larger formula instead of a math element;
    // withValue: a single value result follows the formula after "=";
    // documentRoot: a math element binding the MathML and Office math
    // namespaces, without the white style. valueWidth is the width of the gap
    // before the value.
    void GetMathML(QString& out, const QUuid& euid, bool tableRow, bool withValue, bool documentRoot,
                   const QString& valueWidth = QStringLiteral("+2em")) const;

    // A number text in superscript digits ("-" becomes the superscript minus);
    // false when it holds another character.
    static bool ToSuperscript(const QString& text, QString& out);
    // "&", "<", ">" and the double quote as entities; the characters XML
    // cannot hold (control characters but tab and line breaks, U+FFFE,
    // U+FFFF) as U+FFFD.
    static QString Escape(const QString& text);

private:
    // The writer of each form reads the settings below.
    friend class ZCalcTreeWriter;

    CalcExpressionOptions m_options;
    const CalcNode* m_root;
    CalcCheckResult m_check;
    QUuid m_resultEuid;
    bool m_rich;
    bool m_omitName;
    bool m_addRunName;
    bool m_byEuid;
    bool m_omitUnit;
    bool m_marks = true;
    ICalcTextEnvironment* m_environment;
};
