#pragma once

// A curve-fit model whose formula the user types (A*x^2+B*x+C): the formula is
// parsed in a private scope of its own (scope 3, which sees only the global
// constants), its names become the numbered fit parameters, one of them is
// chosen as the independent variable, and the formula is evaluated at x with
// the fit's parameter values.
//
// Threads: everything runs on the GUI thread except EvaluateExpression, which
// the curve fit calls on its worker thread while the GUI may edit the formula.
// The worker never touches the formula the GUI edits: every edit publishes an
// evaluation copy (the tree with copies of its symbols and an evaluator of
// its own) under the evaluation lock, and an evaluation works on the copy
// under the same lock. So an edit waits at most for one evaluation, and an
// evaluation sees the formula before or after an edit, never half of one.

#include "Calculator/Expressions/IUserCurveFitExpressionAccess.h"
#include "DataStore/Contracts/IUserCurveFitExpression.h"

#include <QMutex>
#include <QString>
#include <memory>
#include <vector>

struct CalcSymbol;
class CalcSymbolTable;
class ICalcTextEnvironment;
class ZCalcExpression;
class ZCalcParser;

class ZUserCurveFitExpression : public ZCalculationSupport::IUserCurveFitExpression,
                                public ZCalcParserLib::IUserCurveFitExpressionAccess
{
public:
    // Formulas are parsed by the parser (its options, its names of scope 2);
    // the environment (may be null) serves the formula's texts. Neither is
    // owned; both outlive this object.
    explicit ZUserCurveFitExpression(ZCalcParser& parser, ICalcTextEnvironment* environment = nullptr);
    // Deletes the private scope with its symbols.
    ~ZUserCurveFitExpression() override;
    ZUserCurveFitExpression(const ZUserCurveFitExpression&) = delete;
    ZUserCurveFitExpression& operator=(const ZUserCurveFitExpression&) = delete;

    // IUserCurveFitExpression
    int GetParameterCount(bool includeIndependent) const override;
    // Worker thread. False without an accepted formula, for a failed
    // evaluation, and for an outcome that is NaN, empty, imaginary or carries
    // any of the four highest attribute flags.
    bool EvaluateExpression(double x, const QVector<ZData::CurveFit::Params>& parameters,
                            double& result) override;

    // IUserCurveFitExpressionAccess
    void SetExpression(const QString& formula) override;
    QString GetExpressionText(bool rich) override;
    QString GetExpressionTemplate() override;
    int GetExpressionStatus(short& statusChar) override;
    bool GetParameterNames(bool includeIndependent, QStringList& names) const override;
    int SetIndependentVariable(const QString& name) override;
    int RenameIndependentVariable(const QString& oldName, const QString& newName) override;

    // The parameter at the position becomes the independent variable (the
    // one before becomes a parameter again); the position, -1 outside the list.
    int SetIndependentVariableIndex(int position);
    // -1 when the formula was not accepted, else its line (0).
    int GetFormulaIndex() const { return m_formula ? 0 : -1; }
    // The manager's parser goes away (a reset): the formula is kept as its
    // text and independent variable's name, and evaluations go on with the
    // formula as it was, until SetParser parses it with the next parser.
    void ReleaseParser();
    void SetParser(ZCalcParser& parser);
    // Each successful evaluation is logged when set.
    void SetDiagnostics(bool on) { m_diagnostics = on; }

private:
    class Scope;
    struct EvaluationCopy;

    QString FormulaText(bool rich) const;
    void CollectParameters();
    int PositionOf(const CalcSymbol* symbol) const;
    // Publishes a new evaluation copy of the formula (none without formula).
    void PublishEvaluationCopy();

    ZCalcParser* m_parser;        // null between ReleaseParser and SetParser
    QString m_pendingFormula;     // the formula's text while there is no parser
    QString m_pendingIndependent; // and its independent variable's name
    ICalcTextEnvironment* m_environment;
    bool m_diagnostics = false;
    CalcSymbol* m_independent = nullptr;
    std::unique_ptr<Scope> m_scope; // made by the first SetExpression
    std::unique_ptr<ZCalcExpression> m_formula;
    std::vector<CalcSymbol*> m_parameters;

    QMutex m_evaluationLock; // guards m_evaluation
    std::unique_ptr<EvaluationCopy> m_evaluation;
};
