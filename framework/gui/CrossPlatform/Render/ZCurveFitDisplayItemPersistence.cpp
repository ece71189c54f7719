// Saving and loading a curve-fit display item into the element its data
// renderer gives it ("ZCFDI..." attributes and children).

#include "Render/ZCurveFitDisplayItem.h"

#include "DataBundles/IDataBundleCurveFit.h"
#include "Foundation/ZXmlHelpers.h"
#include "Render/ZCurveFitRenderer.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// These strings are the stored format, shared by Save and Load. Changing one, even its spelling,
// means that elements saved earlier are no longer read under that key.
const QString kUseRunColor = QStringLiteral("ZCFDIUseRunColorForCurveFit");
const QString kType = QStringLiteral("ZCFDICurveFitType");
const QString kName = QStringLiteral("ZCFDICurveFitName");
const QString kUserExpression = QStringLiteral("ZCFDICurveFitUserExpression");
const QString kExpression = QStringLiteral("ZCFDICurveFitExpresson");
const QString kCountOfTerms = QStringLiteral("ZCFDICurveFitCountOfTerms");
const QString kStatus = QStringLiteral("ZCFDICurveFitCurveFitErrorStatus");
const QString kDescriptionCount = QStringLiteral("ZCFDICurveFitCountOfParameterDescriptions");
const QString kParameterCount = QStringLiteral("ZCFDICurveFitCountOfParameters");
const QString kResultCount = QStringLiteral("ZCFDICurveFitCountOfResults");
const QString kResultsFormatter = QStringLiteral("ZCFDICurveFitNumberFormatterResults");
const QString kErrorsFormatter = QStringLiteral("ZCFDICurveFitNumberFormatterErrors");
const QString kRmsFormatter = QStringLiteral("ZCFDICurveFitNumberFormatterRMS");
const QString kRegressionFormatter = QStringLiteral("ZCFDICurveFitNumberFormatterRegression");
const QString kDescription = QStringLiteral("ZCFDICurveFitParameterDescriptionDefinition");
const QString kAbbreviation = QStringLiteral("ZCFDICurveFitParameterAbbreviation");
const QString kIndexToActual = QStringLiteral("ZCFDICurveFitParameterDescriptionIndexToActual");
const QString kParameter = QStringLiteral("ZCFDICurveFitParameterDefinition");
const QString kLocked = QStringLiteral("ZCFDICurveParameterIsLocked");
const QString kEstimate = QStringLiteral("ZRSCurveFitParameterEstimateInitialGuess");
const QString kDefaultValue = QStringLiteral("ZCFDICurveFitParameterDefaultValue");
const QString kInitialValue = QStringLiteral("ZCFDICurveFitParameterInitialValue");
const QString kResultValue = QStringLiteral("ZCFDICurveFitParameterResultValue");
const QString kFitGoodness = QStringLiteral("ZCFDICurveFitParameterFitGoodness");
const QString kResult = QStringLiteral("ZCFDICurveFitResultsDefinition");
const QString kResultName = QStringLiteral("ZCFDICurveFitResultsName");
const QString kResultAbbreviation = QStringLiteral("ZCFDICurveFitResultsAbbreviation");
const QString kResultValueAttribute = QStringLiteral("ZCFDICurveFitResultsValue");
const QString kResultValidity = QStringLiteral("ZCFDICurveFitResultsValidity");

// 0 when absent or not a number.
int ReadIntOrZero(const QDomElement& element, const QString& name)
{
    qint32 value = 0;
    return ReadIntAttribute(element, name, value) ? value : 0;
}

double ReadDoubleOrZero(const QDomElement& element, const QString& name)
{
    // A failed read returns a plain 0.0, whatever the helper may have left in the variable.
    double value = 0.0;
    return ReadDoubleAttribute(element, name, value) ? value : 0.0;
}

// The same two types are the ones for which UpdateResultValues fills in a correlation. Save and
// Load must both use this test, or a formatter would be written and not read back.
bool HasRegressionFormatter(int type)
{
    return type == 1 || type == 21;
}

} // namespace

// Writes the item's settings as attributes of the element and its descriptions, parameters and
// results as repeated child elements. The order of the children matters, because Load pairs them
// with its own lists by position and not by name.
void ZCurveFitDisplayItem::Save(QDomElement& element)
{
    // The qualified call runs the basic-properties version directly, even if the renderer's own
    // class overrides Save.
    if (m_curveRenderer)
        m_curveRenderer->ZDataRenderBasicProperties::Save(element);
    WriteBoolAttribute(element, kUseRunColor, m_useRunColor);
    SaveNumberFormatter(element, kResultsFormatter, m_resultsFormatter);
    SaveNumberFormatter(element, kErrorsFormatter, m_errorsFormatter);
    SaveNumberFormatter(element, kRmsFormatter, m_rmsFormatter);
    if (HasRegressionFormatter(m_displayType))
        SaveNumberFormatter(element, kRegressionFormatter, m_regressionFormatter);
    // Load does not read the type back; it works with the display type the item already has, so
    // the type must be set before Load is called.
    WriteIntAttribute(element, kType, m_displayType);
    element.setAttribute(kName, m_name);
    // A user fit stores the last text that SetUserExpression accepted, so a rejected expression
    // does not reach the element. The two kinds use different keys, and Load picks the key by the
    // same test.
    if (m_displayType == ZCurveFitTexts::UserDefinedType)
        element.setAttribute(kUserExpression, m_acceptedExpression);
    else
        element.setAttribute(kExpression, GetEquation());
    WriteIntAttribute(element, kCountOfTerms, m_countOfTerms);
    WriteIntAttribute(element, kStatus, m_fitStatus);
    WriteIntAttribute(element, kDescriptionCount, m_descriptions.size());
    for (const CurveFitParameterDescription& description : m_descriptions) {
        QDomElement child = CreateChildElement(element, kDescription);
        if (child.isNull())
            continue;
        child.setAttribute(kAbbreviation, description.abbreviation);
        // The index refers to the full parameter list. In a user fit it can skip a number, because
        // the independent variable has an entry there but no description.
        WriteIntAttribute(child, kIndexToActual, description.parameterIndex);
    }
    // The independent variable's entry of a user fit is not a parameter.
    const int counted = m_parameters.size() - (m_displayType == ZCurveFitTexts::UserDefinedType ? 1 : 0);
    WriteIntAttribute(element, kParameterCount, counted);
    for (int k = 0; k < m_parameters.size(); ++k) {
        QDomElement child = CreateChildElement(element, kParameter);
        if (child.isNull())
            continue;
        const ZData::CurveFit::Params& parameter = m_parameters[k];
        WriteIntAttribute(child, kLocked, parameter.locked ? 1 : 0);
        WriteIntAttribute(child, kEstimate, parameter.estimateInitialGuess ? 1 : 0);
        // The three parameter lists can differ in length, so a missing default or fitted entry is
        // written as 0.0 instead of being read past the end.
        WriteDoubleAttribute(child, kDefaultValue,
                             k < m_defaultParameters.size() ? m_defaultParameters[k].value : 0.0);
        WriteDoubleAttribute(child, kInitialValue, parameter.value);
        WriteDoubleAttribute(child, kResultValue,
                             k < m_fittedParameters.size() ? m_fittedParameters[k].value : 0.0);
        // What is stored as the goodness of fit is the error of the fitted parameter.
        WriteDoubleAttribute(child, kFitGoodness,
                             k < m_fittedParameters.size() ? m_fittedParameters[k].error : 0.0);
    }
    WriteIntAttribute(element, kResultCount, m_results.size());
    for (const CurveFitResult& result : m_results) {
        QDomElement child = CreateChildElement(element, kResult);
        if (child.isNull())
            continue;
        child.setAttribute(kResultName, result.name);
        child.setAttribute(kResultAbbreviation, result.abbreviation);
        WriteDoubleAttribute(child, kResultValueAttribute, result.value);
        WriteIntAttribute(child, kResultValidity, result.valid ? 1 : 0);
    }
}

// Restores the item in two stages. The term count or user expression comes first, because it
// rebuilds the descriptions and resets the parameters; the stored values are then laid over the
// rebuilt lists. In the opposite order the rebuild would overwrite what was just read.
void ZCurveFitDisplayItem::Load(QDomElement& element)
{
    // Stopped first, so that a running fit does not go on while its parameters are being replaced.
    StopFit();
    if (m_curveRenderer)
        m_curveRenderer->ZDataRenderBasicProperties::Load(element);
    ReadBoolAttribute(element, kUseRunColor, m_useRunColor);
    LoadNumberFormatter(element, kResultsFormatter, m_resultsFormatter);
    LoadNumberFormatter(element, kErrorsFormatter, m_errorsFormatter);
    LoadNumberFormatter(element, kRmsFormatter, m_rmsFormatter);
    if (HasRegressionFormatter(m_displayType))
        LoadNumberFormatter(element, kRegressionFormatter, m_regressionFormatter);

    m_name = element.attribute(kName);
    m_equation =
        element.attribute(m_displayType == ZCurveFitTexts::UserDefinedType ? kUserExpression : kExpression);
    m_equationCopy = m_equation;

    // An absent count reads as 0, and SetCountOfTerms refuses a count outside the type's limits
    // without changing anything. When it succeeds it also rebuilds the name and equation from the
    // type's templates, in place of the text read above.
    const int terms = ReadIntOrZero(element, kCountOfTerms);
    if (AreTermsAdjustable())
        SetCountOfTerms(terms);
    m_fitStatus = ReadIntOrZero(element, kStatus);
    const int descriptionCount = ReadIntOrZero(element, kDescriptionCount);
    // Parses the stored text, so that the descriptions and parameter lists have their proper size
    // before the count is compared below. The false keeps the load from starting a fit, which
    // would compete with the stored result.
    if (m_displayType == ZCurveFitTexts::UserDefinedType)
        SetUserExpression(m_equation, false);

    // A stored count that differs from the rebuilt one means that the children do not match this
    // item's parameters. With 2 stored and 3 expected, the stored descriptions, parameters and
    // results are all skipped and the rebuilt ones stay.
    if (descriptionCount == m_descriptions.size()) {
        m_descriptions.clear();
        for (QDomElement child = element.firstChildElement(kDescription); !child.isNull();
             child = child.nextSiblingElement(kDescription)) {
            CurveFitParameterDescription description;
            description.abbreviation = child.attribute(kAbbreviation);
            description.parameterIndex = ReadIntOrZero(child, kIndexToActual);
            m_descriptions.append(description);
        }
        int k = 0;
        // The k-th parameter child fills the k-th entry of all three lists. The loop ends at the
        // shortest list, so surplus children are ignored and entries without a child keep their
        // rebuilt values.
        for (QDomElement child = element.firstChildElement(kParameter);
             !child.isNull() && k < m_defaultParameters.size();
             child = child.nextSiblingElement(kParameter), ++k) {
            if (k >= m_parameters.size() || k >= m_fittedParameters.size())
                break;
            m_parameters[k].locked = ReadIntOrZero(child, kLocked) != 0;
            m_parameters[k].estimateInitialGuess = ReadIntOrZero(child, kEstimate) != 0;
            m_defaultParameters[k].value = ReadDoubleOrZero(child, kDefaultValue);
            m_parameters[k].value = ReadDoubleOrZero(child, kInitialValue);
            m_fittedParameters[k].value = ReadDoubleOrZero(child, kResultValue);
            m_fittedParameters[k].error = ReadDoubleOrZero(child, kFitGoodness);
        }
        // The bundle gets the starting values and then the stored outcome with its status, so the
        // loaded result can stand without a new fit.
        if (m_curveFitBundle) {
            m_curveFitBundle->SetParameters(m_parameters);
            m_curveFitBundle->SetFitResult(m_fittedParameters, m_fitStatus);
        }
        int j = 0;
        // Results are paired by position too; the stored name and abbreviation replace those from
        // the type's table.
        for (QDomElement child = element.firstChildElement(kResult); !child.isNull() && j < m_results.size();
             child = child.nextSiblingElement(kResult), ++j) {
            m_results[j].name = child.attribute(kResultName);
            m_results[j].abbreviation = child.attribute(kResultAbbreviation);
            m_results[j].value = ReadDoubleOrZero(child, kResultValueAttribute);
            m_results[j].valid = ReadIntOrZero(child, kResultValidity) != 0;
        }
    }
    // Runs even when the counts did not match, since the name, formatters and basic properties may
    // have changed all the same.
    FollowDataRendererGeometry();
    NotifyObservers();
}
