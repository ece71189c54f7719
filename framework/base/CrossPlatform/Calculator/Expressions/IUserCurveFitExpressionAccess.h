#pragma once

// Editing a user curve-fit formula, as the curve-fit display does it: set the
// formula, read its text, template and status, list its parameters and choose
// or rename the independent variable. GUI thread.

#include <QString>
#include <QStringList>

namespace ZCalcParserLib {

class IUserCurveFitExpressionAccess
{
public:
    virtual ~IUserCurveFitExpressionAccess() = default;

    // Parses the formula afresh; its names become the parameters.
    virtual void SetExpression(const QString& formula) = 0;
    // The formula's text, as rich text when asked; empty without a formula.
    virtual QString GetExpressionText(bool rich) = 0;
    // The formula's text with "%1" for the independent variable; empty
    // without one.
    virtual QString GetExpressionTemplate() = 0;
    // The formula's status code (3 without a formula); the first character of
    // its status text goes to statusChar.
    virtual int GetExpressionStatus(short& statusChar) = 0;
    virtual int GetParameterCount(bool includeIndependent) const = 0;
    // Appends the parameter names in order; true when there is any parameter.
    virtual bool GetParameterNames(bool includeIndependent, QStringList& names) const = 0;
    // The position of the named parameter, now the independent variable; -1
    // when there is no such parameter.
    virtual int SetIndependentVariable(const QString& name) = 0;
    // The independent variable (or the parameter named oldName) takes the new
    // name in the formula and keeps its position, which is returned; -1 when
    // there is nothing to rename.
    virtual int RenameIndependentVariable(const QString& oldName, const QString& newName) = 0;
};

} // namespace ZCalcParserLib
