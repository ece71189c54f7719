// The curve-fit display item's tables applied per display type: the model,
// term limits, texts, descriptions, defaults and results, and the two
// operations that rebuild them (a user expression, a term count).

#include "Render/ZCurveFitDisplayItem.h"

#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/UserCurveFitFunction.h"
#include "Calculator/IUserCurveFitExpressionAccess.h"
#include "DataBundles/IDataBundleCurveFit.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IUserCurveFitExpression.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Render/ICurveFitControlsObserver.h"
#include "Render/ZCurveFitRenderer.h"

#include <QStringList>

#include <cmath>

namespace {

// One template shared by all items in the process, where %1 marks the place of the independent
// variable. With the symbol x the initial text becomes "D*x + K".
QString& LastUserExpressionTemplate()
{
    static QString text = QStringLiteral("D*%1 + K");
    return text;
}

ZCalculationSupport::IUserCurveFitExpressionService* UserExpressionService()
{
    // Each link may be missing, the repository, its services or the expression service; the result
    // is then null.
    ZDataRepository* repository = ZDataRepository::Instance();
    ZCalculationSupport::ICalculationServices* services =
        repository ? repository->GetCalculationServices() : nullptr;
    return services ? services->GetUserCurveFitExpressionService() : nullptr;
}

} // namespace

QString ZCurveFitDisplayItem::GetLastUserExpressionTemplate()
{
    return LastUserExpressionTemplate();
}

void ZCurveFitDisplayItem::SetLastUserExpressionTemplate(const QString& text)
{
    LastUserExpressionTemplate() = text;
}

ZCalcParserLib::IUserCurveFitExpressionAccess* ZCurveFitDisplayItem::GetUserExpressionAccess() const
{
    if (!m_userFunction)
        return nullptr;
    // The cast gives null if the expression does not offer this interface, so callers must check
    // the result even when there is a user function.
    return dynamic_cast<ZCalcParserLib::IUserCurveFitExpressionAccess*>(m_userFunction->GetExpression());
}

// Without a user function there is nothing to report and the status is 0. A function whose
// expression cannot be reached gives 3, which is outside the 0 and 1 that SetUserExpression
// accepts.
int ZCurveFitDisplayItem::GetUserExpressionStatus() const
{
    if (!m_userFunction)
        return 0;
    ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess();
    if (!access)
        return 3;
    short statusChar = 0;
    return access->GetExpressionStatus(statusChar);
}

// Rebuilds everything that depends on the type. The term limits come first because they also set
// the initial term count, which the equation text uses. The model follows, and the default
// parameters come after it because their number is asked of the model. Current and fitted
// parameters both restart from those defaults, so values from the former type are not carried
// over.
void ZCurveFitDisplayItem::SetCurveFitType(int type)
{
    m_displayType = type;
    if (m_curveRenderer)
        m_curveRenderer->SetFitDisplayType(type);
    SetTermLimits();
    BuildNameAndEquation();
    BuildParameterDescriptions();
    BuildResultDescriptions();

    const int model = ZCurveFitTexts::GetModel(type);
    const int fixedTerms = ZCurveFitTexts::GetFixedTermCount(type);
    if (type == ZCurveFitTexts::UserDefinedType) {
        m_countOfTerms = 1;
        auto user = std::make_unique<UserCurveFitFunction>(UserExpressionService());
        // The raw pointer is taken before the move empties the local one; m_fitFunction owns the
        // object, and m_userFunction only gives access to its user-specific part.
        m_userFunction = user.get();
        m_fitFunction = std::move(user);
        // The call made through BuildNameAndEquation came before this function existed, so the
        // text has to be given to it here. No fit is started while the item is loading.
        SetUserExpression(m_equation, !m_loading);
    } else if (model != ZCurveFitTexts::NoModel) {
        // Stays 0 if no function can be created for the model.
        m_countOfTerms = 0;
        m_fitFunction.reset(CreateCurveFitFunction(model));
        if (m_fitFunction) {
            if (type == 3) {
                // The equation and the descriptions were made for the
                // initial term count; the model takes the same one.
                int minimum = 0;
                int maximum = 0;
                int count = 0;
                ZCurveFitTexts::GetTermLimits(type, minimum, maximum, count);
                m_fitFunction->SetTermCount(count);
                m_countOfTerms = count;
            } else if (fixedTerms != ZCurveFitTexts::ModelsTermCount) {
                // A fixed count from the table is imposed on the model; with ModelsTermCount the
                // model's own count is taken over instead.
                m_fitFunction->SetTermCount(fixedTerms);
                m_countOfTerms = fixedTerms;
            } else {
                m_countOfTerms = m_fitFunction->GetTermCount();
                if (type == 19 || type == 20)
                    m_fitFunction->SetTermCount(m_countOfTerms);
            }
            if (ZCurveFitTexts::IsWeighted(type))
                m_fitFunction->SetWeighted(true);
        }
    } else {
        m_countOfTerms = 0;
        m_fitFunction.reset();
    }
    SetDefaultParameterValues();
    m_parameters = m_defaultParameters;
    m_fittedParameters = m_parameters;
    if (m_curveFitBundle) {
        m_curveFitBundle->SetParameters(m_parameters);
        m_curveFitBundle->SetFunction(m_fitFunction.get());
    }
}

void ZCurveFitDisplayItem::SetTermLimits()
{
    ZCurveFitTexts::GetTermLimits(m_displayType, m_minimumTerms, m_maximumTerms, m_countOfTerms);
}

void ZCurveFitDisplayItem::BuildNameAndEquation()
{
    if (m_displayType != ZCurveFitTexts::UserDefinedType) {
        BuildStandardNameAndEquation();
        return;
    }
    // The shared template is filled in with the equation symbol, and SetUserExpression then parses
    // the text if a user function is there already. Without one it only refreshes the descriptions
    // and returns false.
    m_name = QStringLiteral("UserDefined ");
    m_equation = LastUserExpressionTemplate();
    m_equation.replace(QStringLiteral("%1"), m_equationSymbol);
    m_equationCopy = m_equation;
    SetUserExpression(m_equation, !m_loading);
}

void ZCurveFitDisplayItem::BuildStandardNameAndEquation()
{
    ZCurveFitTexts::GetName(m_displayType, m_name);
    // For types 3 and 14 GetCountOfTerms prefers the model's own count, if that is not 0, and
    // stores it in m_countOfTerms as well. The other types use the stored count as it is.
    const int terms = (m_displayType == 3 || m_displayType == 14) ? GetCountOfTerms() : m_countOfTerms;
    m_equation = ZCurveFitTexts::GetEquationTemplate(m_displayType, terms);
    m_equation.replace(QStringLiteral("%1"), m_equationSymbol);
    m_equationCopy = m_equation;
}

void ZCurveFitDisplayItem::BuildParameterDescriptions()
{
    if (m_displayType == ZCurveFitTexts::UserDefinedType) {
        BuildUserParameterDescriptions();
        return;
    }
    m_descriptions = ZCurveFitTexts::GetParameterDescriptions(m_displayType, m_equationSymbol);
}

// Lists the symbols a user may edit, leaving out the independent variable but keeping each
// position in the full list. Names D, x, K with the variable at 1 give D with index 0 and K with
// index 2, so parameterIndex can be used directly on m_parameters. If the expression cannot be
// reached, the former descriptions stay.
void ZCurveFitDisplayItem::BuildUserParameterDescriptions()
{
    ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess();
    if (!access)
        return;
    m_descriptions.clear();
    QStringList names;
    access->GetParameterNames(true, names);
    for (int i = 0; i < names.size(); ++i) {
        if (i == m_variableIndex)
            continue;
        CurveFitParameterDescription description;
        description.abbreviation = names[i];
        description.parameterIndex = i;
        m_descriptions.append(description);
    }
}

void ZCurveFitDisplayItem::BuildResultDescriptions()
{
    m_results = ZCurveFitTexts::GetResultDescriptions(m_displayType);
}

void ZCurveFitDisplayItem::FillDefaultParameters(const ZData::IDataCurveFitFunction* function, double value,
                                                 bool locked)
{
    m_defaultParameters.clear();
    // A type without a function ends up with an empty list here.
    if (!function)
        return;
    int count = function->GetParameterCount();
    // A user expression's parameter vector is indexed by the position of each
    // symbol, the independent variable's included.
    if (function == m_userFunction) {
        if (ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess())
            count = access->GetParameterCount(true);
    }
    ZData::CurveFit::Params entry;
    entry.value = value;
    entry.error = 0.0;
    entry.locked = locked;
    entry.estimateInitialGuess = true;
    // The fill also resizes the vector. Qt reads a negative size as a request to keep the present
    // one, so the count is raised to at least 0.
    m_defaultParameters.fill(entry, std::max(count, 0));
}

void ZCurveFitDisplayItem::SetDefaultParameterValues()
{
    FillDefaultParameters(m_fitFunction.get(), 1.0, false);
    if (m_displayType == ZCurveFitTexts::UserDefinedType) {
        // The variable's entry is there only to keep the positions right. Locking it marks it as
        // no parameter for the fit to adjust. An index of -1, for a variable the expression does
        // not contain, is skipped.
        if (m_variableIndex >= 0 && m_variableIndex < m_defaultParameters.size()) {
            m_defaultParameters[m_variableIndex].value = VariableEntryValue;
            m_defaultParameters[m_variableIndex].locked = true;
        }
        return;
    }
    ZCurveFitTexts::ApplyDefaultValues(m_displayType, m_countOfTerms, m_defaultParameters);
}

// Fills the result entries by position. Types 1 and 21 have the correlation at 0, the mean squared
// residual at 1 and its root at 2, so they need three entries; other types start with the mean
// squared residual at 0 and need two. A mean squared residual of 4.0 gives a root of 2.0.
void ZCurveFitDisplayItem::UpdateResultValues()
{
    if (ZCurveFitTexts::GetModel(m_displayType) == ZCurveFitTexts::NoModel)
        return;
    const bool line = m_displayType == 1 || m_displayType == 21;
    const int first = line ? 1 : 0;
    if (m_results.size() < first + 2)
        return;
    if (m_curveFitBundle) {
        if (line) {
            m_results[0].value = m_curveFitBundle->GetCorrelation();
            m_results[0].valid = true;
        }
        const double meanSquared = m_curveFitBundle->GetMeanSquaredResidual();
        m_results[first].value = meanSquared;
        m_results[first + 1].value = std::sqrt(meanSquared);
        m_results[first].valid = true;
        m_results[first + 1].valid = true;
    } else {
        // Without a bundle the entries still get values but are marked invalid, so a reader has to
        // check the valid flag before using the value.
        if (line) {
            m_results[0].value = 0.0;
            m_results[0].valid = false;
        }
        m_results[first].value = 7.7;
        m_results[first + 1].value = 7.7;
        m_results[first].valid = false;
        m_results[first + 1].valid = false;
    }
}

int ZCurveFitDisplayItem::GetCountOfTerms()
{
    // This getter also updates the stored count. A model that reports 0 terms leaves the stored
    // count in force.
    if (m_fitFunction && m_fitFunction->GetTermCount() != 0)
        m_countOfTerms = m_fitFunction->GetTermCount();
    return m_countOfTerms;
}

// Changes the number of terms and rebuilds the texts and parameters that depend on it. All
// conditions are checked before anything changes, so a refused count returns false and leaves the
// item as it was. No fit is started here; the fitted values simply equal the new starting values.
bool ZCurveFitDisplayItem::SetCountOfTerms(int count)
{
    if (!AreTermsAdjustable() || !m_fitFunction || !m_curveFitBundle || count < GetMinimumTerms() ||
        count > GetMaximumTerms())
        return false;
    const QVector<ZData::CurveFit::Params> kept = m_parameters;
    m_fitFunction->SetTermCount(count);
    // The count is read back from the model, so the texts and defaults below follow the number the
    // model really uses.
    m_countOfTerms = m_fitFunction->GetTermCount();
    BuildNameAndEquation();
    SetDefaultParameterValues();
    BuildParameterDescriptions();
    m_parameters = m_defaultParameters;
    // Values and locks are carried over by position. Going from 4 to 6 parameters keeps the first
    // four and leaves the last two at their defaults; going down drops the surplus. The estimate
    // flag is not carried over and comes from the defaults.
    const int carried = std::min(kept.size(), m_parameters.size());
    for (int i = 0; i < carried; ++i) {
        m_parameters[i].value = kept[i].value;
        m_parameters[i].locked = kept[i].locked;
    }
    m_curveFitBundle->SetParameters(m_parameters);
    m_fittedParameters = m_parameters;
    NotifyObservers();
    return true;
}

// Gives a new text to the user function and rebuilds the parameters around it, so that symbols
// found in both the old and the new text keep their settings. The old lists are copied first
// because the parsing step replaces them. A rejected text returns false and does not reach the
// bundle, though the bundle's fit has been stopped by then.
bool ZCurveFitDisplayItem::SetUserExpression(const QString& text, bool refit)
{
    bool ok = false;
    const QVector<ZData::CurveFit::Params> keptParameters = m_parameters;
    const QVector<CurveFitParameterDescription> keptDescriptions = m_descriptions;
    if (m_displayType == ZCurveFitTexts::UserDefinedType && m_userFunction) {
        if (m_curveFitBundle)
            m_curveFitBundle->Stop();
        if (ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess()) {
            access->SetExpression(text);
            short statusChar = 0;
            const int status = access->GetExpressionStatus(statusChar);
            ok = status == 0 || status == 1;
            // A rejected text without parameters clears all three lists. One that still has
            // parameters gets default entries, so its symbols can be shown while the text is being
            // corrected.
            if (!ok && m_userFunction->GetParameterCount() == 0) {
                m_defaultParameters.clear();
                m_parameters.clear();
                m_fittedParameters.clear();
            } else {
                QStringList names;
                access->GetParameterNames(true, names);
                // The position is -1 if the text does not use the variable. No entry is then
                // locked, and every symbol gets a description.
                m_variableIndex = names.indexOf(m_variableSymbol);
                if (m_variableIndex >= 0)
                    access->SetIndependentVariable(m_variableSymbol);
                SetDefaultParameterValues();
                m_parameters = m_defaultParameters;
                // The fitted values belonged to the former parameters.
                if (!ok)
                    m_fittedParameters = m_parameters;
            }
            if (ok) {
                // Only an accepted text is remembered, and its template becomes the starting text
                // for every item that next builds a user expression.
                m_acceptedExpression = text;
                m_equation = text;
                m_equationCopy = text;
                const QString templateText = access->GetExpressionTemplate();
                if (!templateText.isEmpty())
                    LastUserExpressionTemplate() = templateText;
            }
        }
    }
    BuildParameterDescriptions();
    // Entries are matched by abbreviation, not by position, since the same symbol may have moved.
    // If K was at index 2 and is now at 0, its whole entry, with value and lock, goes along.
    for (const CurveFitParameterDescription& old : keptDescriptions) {
        for (const CurveFitParameterDescription& now : m_descriptions) {
            if (old.abbreviation != now.abbreviation)
                continue;
            // Both indices are checked because descriptions and parameters are rebuilt separately
            // and may differ in length, for instance after a rejected text has cleared the
            // parameters.
            if (old.parameterIndex >= 0 && old.parameterIndex < keptParameters.size() &&
                now.parameterIndex >= 0 && now.parameterIndex < m_parameters.size())
                m_parameters[now.parameterIndex] = keptParameters[old.parameterIndex];
        }
    }
    if (ok) {
        // Comes after the carry-over, so the fitted list and the bundle start from the kept values
        // and not from the defaults.
        m_fittedParameters = m_parameters;
        if (m_curveFitBundle)
            m_curveFitBundle->SetParameters(m_parameters);
        if (refit)
            StartFit();
    }
    return ok;
}

void ZCurveFitDisplayItem::ReadSymbols()
{
    if (!m_curveFitBundle)
        return;
    ZData::IDataBundle2D* source = m_curveFitBundle->GetSourceBundle();
    const ZData::IDataSource* independent = source ? source->GetInputDataSource(0) : nullptr;
    const QString symbol = independent ? independent->GetSymbolName() : QString();
    // An unnamed source falls back to two separate defaults, one for the displayed equation and
    // one for the variable the parser looks for. With a named source both are the same symbol.
    m_equationSymbol = symbol.isEmpty() ? GetDefaultEquationSymbol() : symbol;
    m_variableSymbol = symbol.isEmpty() ? GetDefaultVariableSymbol() : symbol;
}

// Brings the texts in line with the current name of the independent variable and tells the
// observers. Standard types only need their text rebuilt; a user expression must be parsed again,
// because the variable is found by its name.
void ZCurveFitDisplayItem::RefreshSymbols()
{
    ReadSymbols();
    if (m_displayType != ZCurveFitTexts::UserDefinedType) {
        BuildStandardNameAndEquation();
    } else if (m_userFunction) {
        if (m_curveFitBundle)
            m_curveFitBundle->Stop();
        // Starts from the shared template, so "D*%1 + K" with the variable t becomes "D*t + K".
        // SetUserExpression then carries the values of D and K over by name.
        QString text = LastUserExpressionTemplate();
        text.replace(QStringLiteral("%1"), m_variableSymbol);
        SetUserExpression(text, !m_loading);
    }
    // The loop runs over a copy, so an observer may add or remove itself during the call without
    // disturbing the iteration.
    const QList<ICurveFitControlsObserver*> observers = m_observers;
    for (ICurveFitControlsObserver* observer : observers)
        observer->OnCurveFitSymbolsChanged();
}
