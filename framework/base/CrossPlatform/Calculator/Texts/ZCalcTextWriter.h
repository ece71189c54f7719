#pragma once

// The text writer the calculation manager installs for its scoped
// expressions: each request makes an expression formatter with the options
// the line's flags ask for (0x1 rich text, 0x2 without the assigned name, 0x4
// run names added, 0x8 direction marks, 0x10 sources by EUID, 0x20 units only
// with a run; 0x1000 table row, 0x2000 with value, 0x4000 document root for
// MathML). Units, runs, result formats and registered texts come from the
// program's text environment. GUI thread.

#include "Calculator/Texts/ICalcExpressionFormatter.h"
#include "Calculator/Texts/ZCalcTextEnvironment.h"

class ZCalcTextWriter : public ICalcExpressionFormatter
{
public:
    // Neither is owned; both outlive the writer (the manager's own).
    ZCalcTextWriter(const ZCalcLocalization* localization, const QMap<int, QString>* managerTexts);

    QString FormatText(const ZCalcExpression& expression, int flags) override;
    QString FormatMathML(const ZCalcExpression& expression, int flags) override;

private:
    ZCalcTextEnvironment m_environment;
};
