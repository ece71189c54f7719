// The curve-fit display item's tables applied per display type: the model,
// term limits, texts, descriptions, defaults and results, and the two
// operations that rebuild them (a user expression, a term count).

#include "Render/CurveFits/ZCurveFitDisplayItemTypes.h"

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include "Analysis/CreateCurveFitFunction.h"
#include "Analysis/UserCurveFitFunction.h"
#include "Calculator/Expressions/IUserCurveFitExpressionAccess.h"
#include "DataBundles/IDataBundleCurveFit.h"
#include "DataStore/Contracts/ICalculationServices.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IUserCurveFitExpression.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Render/Contracts/ICurveFitControlsObserver.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"

#include <QStringList>

#include <cmath>

namespace {

// One text shared by all items of the process, created on first use. "%1" marks the place of the
// independent variable: with the symbol T, "D*%1 + K" becomes "D*T + K".
QString& LastUserExpressionTemplate()
{
    static QString text = QStringLiteral("D*%1 + K");
    return text;
}

// Null when there is no repository, no calculation services or no expression service, so callers
// must be ready for null.
ZCalculationSupport::IUserCurveFitExpressionService* UserExpressionService()
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZCalculationSupport::ICalculationServices* services =
        repository ? repository->GetCalculationServices() : nullptr;
    return services ? services->GetUserCurveFitExpressionService() : nullptr;
}

} // namespace

QString ZCurveFitDisplayItemTypes::GetLastUserExpressionTemplate()
{
    return LastUserExpressionTemplate();
}

void ZCurveFitDisplayItemTypes::SetLastUserExpressionTemplate(const QString& text)
{
    LastUserExpressionTemplate() = text;
}

// The cast gives null both when the function has no expression and when the expression does not
// offer the editing interface.
ZCalcParserLib::IUserCurveFitExpressionAccess* ZCurveFitDisplayItemTypes::GetUserExpressionAccess() const
{
    if (!m_item.m_userFunction)
        return nullptr;
    return dynamic_cast<ZCalcParserLib::IUserCurveFitExpressionAccess*>(
        m_item.m_userFunction->GetExpression());
}

// Reports 0 when there is no user function at all, and 3 when there is one whose expression cannot
// be reached. SetUserExpression accepts only 0 and 1, so 3 ranks with the rejected states.
int ZCurveFitDisplayItemTypes::GetUserExpressionStatus() const
{
    if (!m_item.m_userFunction)
        return 0;
    ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess();
    if (!access)
        return 3;
    short statusChar = 0;
    return access->GetExpressionStatus(statusChar);
}

// Sets the item up afresh for a type: term limits and texts first, then the fit function, then the
// parameter lists, whose size depends on that function. The parameter, default and fitted lists
// end up equal, and the bundle receives the new parameters and function last.
void ZCurveFitDisplayItemTypes::SetCurveFitType(int type)
{
    m_item.m_displayType = type;
    if (m_item.m_curveRenderer)
        m_item.m_curveRenderer->SetFitDisplayType(type);
    SetTermLimits();
    m_item.BuildNameAndEquation();
    m_item.BuildParameterDescriptions();
    m_item.BuildResultDescriptions();

    const int model = ZCurveFitTexts::GetModel(type);
    const int fixedTerms = ZCurveFitTexts::GetFixedTermCount(type);
    if (type == ZCurveFitTexts::UserDefinedType) {
        m_item.m_countOfTerms = 1;
        auto user = std::make_unique<UserCurveFitFunction>(UserExpressionService());
        // The item's m_fitFunction owns the object; m_userFunction is a second pointer to it that
        // gives access to the expression. It has to be taken before the move, which empties the
        // local pointer.
        m_item.m_userFunction = user.get();
        m_item.m_fitFunction = std::move(user);
        // The function just created has not been given the equation text yet, so it is passed in
        // here. While the item is loading no fit is started.
        m_item.SetUserExpression(m_item.m_equation, !m_item.m_loading);
    } else if (model != ZCurveFitTexts::NoModel) {
        m_item.m_countOfTerms = 0;
        m_item.m_fitFunction.reset(CreateCurveFitFunction(model));
        // If no function could be created, the term count stays 0 and the parameter lists below
        // come out empty.
        if (m_item.m_fitFunction) {
            if (type == 3) {
                // The equation and the descriptions were made for the
                // initial term count; the model takes the same one.
                int minimum = 0;
                int maximum = 0;
                int count = 0;
                ZCurveFitTexts::GetTermLimits(type, minimum, maximum, count);
                m_item.m_fitFunction->SetTermCount(count);
                m_item.m_countOfTerms = count;
            } else if (fixedTerms != ZCurveFitTexts::ModelsTermCount) {
                m_item.m_fitFunction->SetTermCount(fixedTerms);
                m_item.m_countOfTerms = fixedTerms;
            } else {
                // The type prescribes no count, so the model's own is taken over.
                m_item.m_countOfTerms = m_item.m_fitFunction->GetTermCount();
                if (type == 19 || type == 20)
                    m_item.m_fitFunction->SetTermCount(m_item.m_countOfTerms);
            }
            if (ZCurveFitTexts::IsWeighted(type))
                m_item.m_fitFunction->SetWeighted(true);
        }
    } else {
        m_item.m_countOfTerms = 0;
        m_item.m_fitFunction.reset();
    }
    // Needs the new function and term count in place, since both determine how many defaults there
    // are and what values they get.
    SetDefaultParameterValues();
    m_item.m_parameters = m_item.m_defaultParameters;
    m_item.m_fittedParameters = m_item.m_parameters;
    if (m_item.m_curveFitBundle) {
        m_item.m_curveFitBundle->SetParameters(m_item.m_parameters);
        // The bundle gets a plain pointer while the item keeps ownership, so a replaced function
        // must be passed on each time, null included when the type has no model.
        m_item.m_curveFitBundle->SetFunction(m_item.m_fitFunction.get());
    }
}

// Besides the limits, this resets the item's term count to the type's initial one through the last
// argument.
void ZCurveFitDisplayItemTypes::SetTermLimits()
{
    ZCurveFitTexts::GetTermLimits(m_item.m_displayType, m_item.m_minimumTerms, m_item.m_maximumTerms,
                                  m_item.m_countOfTerms);
}

// A user fit starts from the shared template with the symbol filled in, then goes through
// SetUserExpression, which also rebuilds the descriptions. On an item that has no user function
// yet, that call parses nothing; SetCurveFitType repeats it once the function exists.
void ZCurveFitDisplayItemTypes::BuildNameAndEquation()
{
    if (m_item.m_displayType != ZCurveFitTexts::UserDefinedType) {
        m_item.BuildStandardNameAndEquation();
        return;
    }
    m_item.m_name = QStringLiteral("UserDefined ");
    m_item.m_equation = LastUserExpressionTemplate();
    m_item.m_equation.replace(QStringLiteral("%1"), m_item.m_equationSymbol);
    m_item.m_equationCopy = m_item.m_equation;
    m_item.SetUserExpression(m_item.m_equation, !m_item.m_loading);
}

void ZCurveFitDisplayItemTypes::BuildStandardNameAndEquation()
{
    ZCurveFitTexts::GetName(m_item.m_displayType, m_item.m_name);
    // For these two types the count is asked of the fit function, which may hold a newer one than
    // the item's stored value.
    const int terms = (m_item.m_displayType == 3 || m_item.m_displayType == 14) ? m_item.GetCountOfTerms()
                                                                                : m_item.m_countOfTerms;
    m_item.m_equation = ZCurveFitTexts::GetEquationTemplate(m_item.m_displayType, terms);
    m_item.m_equation.replace(QStringLiteral("%1"), m_item.m_equationSymbol);
    m_item.m_equationCopy = m_item.m_equation;
}

void ZCurveFitDisplayItemTypes::BuildParameterDescriptions()
{
    if (m_item.m_displayType == ZCurveFitTexts::UserDefinedType) {
        BuildUserParameterDescriptions();
        return;
    }
    m_item.m_descriptions =
        ZCurveFitTexts::GetParameterDescriptions(m_item.m_displayType, m_item.m_equationSymbol);
}

// Lists the symbols of the expression other than the independent variable, each with its position
// among all symbols. For the names A, T, K with T as variable, A gets index 0 and K index 2,
// matching the parameter vector. Without access to the expression the former descriptions stay.
void ZCurveFitDisplayItemTypes::BuildUserParameterDescriptions()
{
    ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess();
    if (!access)
        return;
    m_item.m_descriptions.clear();
    QStringList names;
    access->GetParameterNames(true, names);
    for (int i = 0; i < names.size(); ++i) {
        if (i == m_item.m_variableIndex)
            continue;
        CurveFitParameterDescription description;
        description.abbreviation = names[i];
        description.parameterIndex = i;
        m_item.m_descriptions.append(description);
    }
}

void ZCurveFitDisplayItemTypes::BuildResultDescriptions()
{
    m_item.m_results = ZCurveFitTexts::GetResultDescriptions(m_item.m_displayType);
}

// Makes one identical entry per parameter, each marked for estimating its initial guess. A null
// function leaves the list empty.
void ZCurveFitDisplayItemTypes::FillDefaultParameters(const ZData::IDataCurveFitFunction* function,
                                                      double value, bool locked)
{
    m_item.m_defaultParameters.clear();
    if (!function)
        return;
    int count = function->GetParameterCount();
    // A user expression's parameter vector is indexed by the position of each
    // symbol, the independent variable's included.
    if (function == m_item.m_userFunction) {
        // For "D*T + K" with T as variable, the list needs three entries, not just those for D and
        // K; otherwise the indexes in the descriptions would run past its end.
        if (ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess())
            count = access->GetParameterCount(true);
    }
    ZData::CurveFit::Params entry;
    entry.value = value;
    entry.error = 0.0;
    entry.locked = locked;
    entry.estimateInitialGuess = true;
    m_item.m_defaultParameters.fill(entry, std::max(count, 0));
}

// Starts all parameters at 1.0 and unlocked, then adjusts them by type. In a user fit the
// independent variable has an entry too, which is locked because it is not a quantity to be
// fitted; a variable index of -1, for a symbol the expression lacks, locks nothing.
void ZCurveFitDisplayItemTypes::SetDefaultParameterValues()
{
    FillDefaultParameters(m_item.m_fitFunction.get(), 1.0, false);
    if (m_item.m_displayType == ZCurveFitTexts::UserDefinedType) {
        if (m_item.m_variableIndex >= 0 && m_item.m_variableIndex < m_item.m_defaultParameters.size()) {
            m_item.m_defaultParameters[m_item.m_variableIndex].value = m_item.VariableEntryValue;
            m_item.m_defaultParameters[m_item.m_variableIndex].locked = true;
        }
        return;
    }
    ZCurveFitTexts::ApplyDefaultValues(m_item.m_displayType, m_item.m_countOfTerms,
                                       m_item.m_defaultParameters);
}

// Fills the results by position, so it depends on the order of the result descriptions. Types 1
// and 21 have the correlation at 0, the mean squared residual at 1 and its root at 2; the others
// start with the mean squared residual at 0. A mean of 0.25 gives a root of 0.5.
void ZCurveFitDisplayItemTypes::UpdateResultValues()
{
    if (ZCurveFitTexts::GetModel(m_item.m_displayType) == ZCurveFitTexts::NoModel)
        return;
    const bool line = m_item.m_displayType == 1 || m_item.m_displayType == 21;
    const int first = line ? 1 : 0;
    // Two entries are needed from the first index on, so 3 for types 1 and 21 and 2 for the
    // others; a shorter list is left untouched.
    if (m_item.m_results.size() < first + 2)
        return;
    if (m_item.m_curveFitBundle) {
        if (line) {
            m_item.m_results[0].value = m_item.m_curveFitBundle->GetCorrelation();
            m_item.m_results[0].valid = true;
        }
        const double meanSquared = m_item.m_curveFitBundle->GetMeanSquaredResidual();
        m_item.m_results[first].value = meanSquared;
        m_item.m_results[first + 1].value = std::sqrt(meanSquared);
        m_item.m_results[first].valid = true;
        m_item.m_results[first + 1].valid = true;
    } else {
        if (line) {
            m_item.m_results[0].value = 0.0;
            m_item.m_results[0].valid = false;
        }
        // Without a bundle nothing has been computed. Only the valid flag tells these numbers from
        // real results, so it has to be tested before a value is used.
        m_item.m_results[first].value = 7.7;
        m_item.m_results[first + 1].value = 7.7;
        m_item.m_results[first].valid = false;
        m_item.m_results[first + 1].valid = false;
    }
}

// Not a plain getter: a nonzero count from the fit function also replaces the stored one. A
// function reporting 0 leaves the stored count in force.
int ZCurveFitDisplayItemTypes::GetCountOfTerms()
{
    if (m_item.m_fitFunction && m_item.m_fitFunction->GetTermCount() != 0)
        m_item.m_countOfTerms = m_item.m_fitFunction->GetTermCount();
    return m_item.m_countOfTerms;
}

// Changes the number of terms and keeps what the user has entered as far as it fits. Returns false
// with nothing changed when the type has fixed terms, the function or bundle is missing, or the
// count is out of range. No fit is started here.
bool ZCurveFitDisplayItemTypes::SetCountOfTerms(int count)
{
    if (!m_item.AreTermsAdjustable() || !m_item.m_fitFunction || !m_item.m_curveFitBundle ||
        count < m_item.GetMinimumTerms() || count > m_item.GetMaximumTerms())
        return false;
    const QVector<ZData::CurveFit::Params> kept = m_item.m_parameters;
    // The function must change first, because the equation, the defaults and their number are
    // derived from its count.
    m_item.m_fitFunction->SetTermCount(count);
    m_item.m_countOfTerms = m_item.m_fitFunction->GetTermCount();
    m_item.BuildNameAndEquation();
    SetDefaultParameterValues();
    m_item.BuildParameterDescriptions();
    m_item.m_parameters = m_item.m_defaultParameters;
    // Going from 3 parameters to 5 carries value and lock of the first three, and the last two
    // take their defaults; going from 5 to 3 drops the last two. Errors and the estimate flag come
    // from the defaults in either case.
    const int carried = std::min(kept.size(), m_item.m_parameters.size());
    for (int i = 0; i < carried; ++i) {
        m_item.m_parameters[i].value = kept[i].value;
        m_item.m_parameters[i].locked = kept[i].locked;
    }
    m_item.m_curveFitBundle->SetParameters(m_item.m_parameters);
    // Fitted values for the former number of terms no longer apply, so the fitted list restarts
    // from the start values.
    m_item.m_fittedParameters = m_item.m_parameters;
    m_item.NotifyObservers();
    return true;
}

// Parses the text, rebuilds the parameter lists and carries over the entries of symbols that still
// exist. Returns true when the parser reports status 0 or 1. A rejected text does not become the
// item's equation, but it can still change the parameters and descriptions.
bool ZCurveFitDisplayItemTypes::SetUserExpression(const QString& text, bool refit)
{
    bool ok = false;
    // Copies are taken now because the lists are replaced below, before the old entries are
    // matched by name.
    const QVector<ZData::CurveFit::Params> keptParameters = m_item.m_parameters;
    const QVector<CurveFitParameterDescription> keptDescriptions = m_item.m_descriptions;
    if (m_item.m_displayType == ZCurveFitTexts::UserDefinedType && m_item.m_userFunction) {
        // The bundle must not go on fitting while the expression of its function is exchanged.
        if (m_item.m_curveFitBundle)
            m_item.m_curveFitBundle->Stop();
        if (ZCalcParserLib::IUserCurveFitExpressionAccess* access = GetUserExpressionAccess()) {
            access->SetExpression(text);
            short statusChar = 0;
            const int status = access->GetExpressionStatus(statusChar);
            ok = status == 0 || status == 1;
            // A rejected text that leaves no parameters empties the lists; one that still yields
            // parameters goes on to the other branch, so that they remain available.
            if (!ok && m_item.m_userFunction->GetParameterCount() == 0) {
                m_item.m_defaultParameters.clear();
                m_item.m_parameters.clear();
                m_item.m_fittedParameters.clear();
            } else {
                QStringList names;
                access->GetParameterNames(true, names);
                // The index is -1 when the expression does not contain the variable. It has to be
                // known before the defaults are set, since they lock the entry at this index.
                m_item.m_variableIndex = names.indexOf(m_item.m_variableSymbol);
                if (m_item.m_variableIndex >= 0)
                    access->SetIndependentVariable(m_item.m_variableSymbol);
                SetDefaultParameterValues();
                m_item.m_parameters = m_item.m_defaultParameters;
                // The fitted values belonged to the former parameters.
                if (!ok)
                    m_item.m_fittedParameters = m_item.m_parameters;
            }
            if (ok) {
                m_item.m_acceptedExpression = text;
                m_item.m_equation = text;
                m_item.m_equationCopy = text;
                // The accepted form becomes the starting point for later user fits of the whole
                // program. An empty template leaves the former one in place.
                const QString templateText = access->GetExpressionTemplate();
                if (!templateText.isEmpty())
                    LastUserExpressionTemplate() = templateText;
            }
        }
    }
    m_item.BuildParameterDescriptions();
    // Entries are matched by name because an edit can move them. If K goes from index 2 to index
    // 0, its whole entry, value and lock included, moves along, while a new symbol keeps the
    // default. The range checks cover lists that were cleared or have shrunk.
    for (const CurveFitParameterDescription& old : keptDescriptions) {
        for (const CurveFitParameterDescription& now : m_item.m_descriptions) {
            if (old.abbreviation != now.abbreviation)
                continue;
            if (old.parameterIndex >= 0 && old.parameterIndex < keptParameters.size() &&
                now.parameterIndex >= 0 && now.parameterIndex < m_item.m_parameters.size())
                m_item.m_parameters[now.parameterIndex] = keptParameters[old.parameterIndex];
        }
    }
    // Only an accepted expression reaches the bundle, and a fit starts after the carried values
    // have been handed over.
    if (ok) {
        m_item.m_fittedParameters = m_item.m_parameters;
        if (m_item.m_curveFitBundle)
            m_item.m_curveFitBundle->SetParameters(m_item.m_parameters);
        if (refit)
            m_item.StartFit();
    }
    return ok;
}

// Takes the symbol of the source bundle's input 0. If it is missing or empty, equation and
// variable fall back to their own separate defaults; otherwise both use the same symbol. Without a
// fit bundle the present symbols stay.
void ZCurveFitDisplayItemTypes::ReadSymbols()
{
    if (!m_item.m_curveFitBundle)
        return;
    ZData::IDataBundle2D* source = m_item.m_curveFitBundle->GetSourceBundle();
    const ZData::IDataSource* independent = source ? source->GetInputDataSource(0) : nullptr;
    const QString symbol = independent ? independent->GetSymbolName() : QString();
    m_item.m_equationSymbol = symbol.isEmpty() ? m_item.GetDefaultEquationSymbol() : symbol;
    m_item.m_variableSymbol = symbol.isEmpty() ? m_item.GetDefaultVariableSymbol() : symbol;
}

void ZCurveFitDisplayItemTypes::RefreshSymbols()
{
    ReadSymbols();
    if (m_item.m_displayType != ZCurveFitTexts::UserDefinedType) {
        m_item.BuildStandardNameAndEquation();
    } else if (m_item.m_userFunction) {
        if (m_item.m_curveFitBundle)
            m_item.m_curveFitBundle->Stop();
        // The shared template is filled with the new symbol: after a change from T to P, "D*%1 +
        // K" is set as "D*P + K". SetUserExpression then keeps the values of D and K, as their
        // names are unchanged.
        QString text = LastUserExpressionTemplate();
        text.replace(QStringLiteral("%1"), m_item.m_variableSymbol);
        m_item.SetUserExpression(text, !m_item.m_loading);
    }
    // Iterates over a copy, so an observer may add or remove observers during the call without
    // disturbing the loop.
    const QList<ICurveFitControlsObserver*> observers = m_item.m_observers;
    for (ICurveFitControlsObserver* observer : observers)
        observer->OnCurveFitSymbolsChanged();
}

ZCurveFitDisplayItemTypes::ZCurveFitDisplayItemTypes(ZCurveFitDisplayItem& owner) : m_item(owner) {}
