#pragma once

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

// A curve-fit display item's tables applied per display type: the model,
// term limits, texts, descriptions, defaults and results, and the two
// operations that rebuild them (a user expression, a term count).
// GUI thread only.
class ZCurveFitDisplayItemTypes
{
public:
    explicit ZCurveFitDisplayItemTypes(ZCurveFitDisplayItem& owner);
    ZCurveFitDisplayItemTypes(const ZCurveFitDisplayItemTypes&) = delete;
    ZCurveFitDisplayItemTypes& operator=(const ZCurveFitDisplayItemTypes&) = delete;

    // The template the next new user-defined fit starts from ("D*%1 + K" at
    // program start); exposed so tests can start from a known state.
    static QString GetLastUserExpressionTemplate();
    static void SetLastUserExpressionTemplate(const QString& text);
    // The calculator's editing side of the user function; null without one.
    ZCalcParserLib::IUserCurveFitExpressionAccess* GetUserExpressionAccess() const;
    int GetUserExpressionStatus() const;
    void SetCurveFitType(int type);
    void SetTermLimits();
    void BuildNameAndEquation();
    void BuildStandardNameAndEquation();
    void BuildParameterDescriptions();
    void BuildUserParameterDescriptions();
    void BuildResultDescriptions();
    void FillDefaultParameters(const ZData::IDataCurveFitFunction* function, double value, bool locked);
    void SetDefaultParameterValues();
    void UpdateResultValues();
    int GetCountOfTerms();
    bool SetCountOfTerms(int count);
    bool SetUserExpression(const QString& text, bool refit);
    // The equation and variable symbols: the independent source's symbol, or
    // the defaults.
    void ReadSymbols();
    // Reads the independent symbol again and rebuilds the equation.
    void RefreshSymbols();

private:
    ZCurveFitDisplayItem& m_item;
};
