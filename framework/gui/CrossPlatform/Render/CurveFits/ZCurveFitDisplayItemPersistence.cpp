// Saving and loading a curve-fit display item into the element its data
// renderer gives it ("ZCFDI..." attributes and children).

#include "Render/CurveFits/ZCurveFitDisplayItemPersistence.h"

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include "DataBundles/IDataBundleCurveFit.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// These names are the stored format. Load looks values up under the same constants Save writes, so
// a changed spelling, even of "Expresson" or the odd "ZRS" prefix, would leave elements saved
// earlier unread.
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

// A missing number replaces the item's value with 0.0 instead of leaving it as it was.
double ReadDoubleOrZero(const QDomElement& element, const QString& name)
{
    double value = 0.0;
    return ReadDoubleAttribute(element, name, value) ? value : 0.0;
}

// True for the two types whose first result is the correlation in
// ZCurveFitDisplayItemTypes::UpdateResultValues; the two tests have to agree. Save and Load both
// ask here, so they treat the same types alike.
bool HasRegressionFormatter(int type)
{
    return type == 1 || type == 21;
}

} // namespace

// Writes single values as attributes of the element, then one child per description, parameter and
// result in list order. Load matches parameters and results by position alone, so the order of the
// children is part of the format.
void ZCurveFitDisplayItemPersistence::Save(QDomElement& element)
{
    // The qualified call bypasses virtual dispatch, so just the basic drawing properties are
    // written, not whatever an override in the renderer would add.
    if (m_item.m_curveRenderer)
        m_item.m_curveRenderer->ZDataRenderBasicProperties::Save(element);
    WriteBoolAttribute(element, kUseRunColor, m_item.m_useRunColor);
    SaveNumberFormatter(element, kResultsFormatter, m_item.m_resultsFormatter);
    SaveNumberFormatter(element, kErrorsFormatter, m_item.m_errorsFormatter);
    SaveNumberFormatter(element, kRmsFormatter, m_item.m_rmsFormatter);
    if (HasRegressionFormatter(m_item.m_displayType))
        SaveNumberFormatter(element, kRegressionFormatter, m_item.m_regressionFormatter);
    // Load does not read the type back; it goes by the type the item already has. The item must
    // therefore have been given its type before Load runs.
    WriteIntAttribute(element, kType, m_item.m_displayType);
    element.setAttribute(kName, m_item.m_name);
    // A user fit stores the last text the parser accepted, so an expression rejected while being
    // edited is not saved. The two cases use different attributes, and Load picks between them by
    // the same test.
    if (m_item.m_displayType == ZCurveFitTexts::UserDefinedType)
        element.setAttribute(kUserExpression, m_item.m_acceptedExpression);
    else
        element.setAttribute(kExpression, m_item.GetEquation());
    WriteIntAttribute(element, kCountOfTerms, m_item.m_countOfTerms);
    WriteIntAttribute(element, kStatus, m_item.m_fitStatus);
    // Load compares this count with the item's own before it restores any child.
    WriteIntAttribute(element, kDescriptionCount, m_item.m_descriptions.size());
    for (const CurveFitParameterDescription& description : m_item.m_descriptions) {
        QDomElement child = CreateChildElement(element, kDescription);
        if (child.isNull())
            continue;
        child.setAttribute(kAbbreviation, description.abbreviation);
        // The index points into the parameter list and can differ from the description's position:
        // with the independent variable at index 1 of three symbols, the two descriptions carry 0
        // and 2.
        WriteIntAttribute(child, kIndexToActual, description.parameterIndex);
    }
    // The independent variable's entry of a user fit is not a parameter.
    const int counted =
        m_item.m_parameters.size() - (m_item.m_displayType == ZCurveFitTexts::UserDefinedType ? 1 : 0);
    WriteIntAttribute(element, kParameterCount, counted);
    // Each entry gets a child, the independent variable's too, so that child k belongs to
    // parameter k on loading. A user fit with three entries thus writes a count of 2 and three
    // children.
    for (int k = 0; k < m_item.m_parameters.size(); ++k) {
        QDomElement child = CreateChildElement(element, kParameter);
        if (child.isNull())
            continue;
        const ZData::CurveFit::Params& parameter = m_item.m_parameters[k];
        WriteIntAttribute(child, kLocked, parameter.locked ? 1 : 0);
        WriteIntAttribute(child, kEstimate, parameter.estimateInitialGuess ? 1 : 0);
        // The default and fitted lists are separate from the parameters and may be shorter; an
        // entry they lack is written as 0.0.
        WriteDoubleAttribute(child, kDefaultValue,
                             k < m_item.m_defaultParameters.size() ? m_item.m_defaultParameters[k].value
                                                                   : 0.0);
        WriteDoubleAttribute(child, kInitialValue, parameter.value);
        WriteDoubleAttribute(child, kResultValue,
                             k < m_item.m_fittedParameters.size() ? m_item.m_fittedParameters[k].value : 0.0);
        WriteDoubleAttribute(child, kFitGoodness,
                             k < m_item.m_fittedParameters.size() ? m_item.m_fittedParameters[k].error : 0.0);
    }
    WriteIntAttribute(element, kResultCount, m_item.m_results.size());
    for (const CurveFitResult& result : m_item.m_results) {
        QDomElement child = CreateChildElement(element, kResult);
        if (child.isNull())
            continue;
        child.setAttribute(kResultName, result.name);
        child.setAttribute(kResultAbbreviation, result.abbreviation);
        WriteDoubleAttribute(child, kResultValueAttribute, result.value);
        WriteIntAttribute(child, kResultValidity, result.valid ? 1 : 0);
    }
}

// The order matters: the term count and the user expression rebuild the item's lists, so they come
// before the children that fill those lists with the stored values. Observers are notified at the
// end, when the item is complete.
void ZCurveFitDisplayItemPersistence::Load(QDomElement& element)
{
    // A running fit has to end first, because the parameters it works on are replaced below.
    m_item.StopFit();
    if (m_item.m_curveRenderer)
        m_item.m_curveRenderer->ZDataRenderBasicProperties::Load(element);
    ReadBoolAttribute(element, kUseRunColor, m_item.m_useRunColor);
    LoadNumberFormatter(element, kResultsFormatter, m_item.m_resultsFormatter);
    LoadNumberFormatter(element, kErrorsFormatter, m_item.m_errorsFormatter);
    LoadNumberFormatter(element, kRmsFormatter, m_item.m_rmsFormatter);
    if (HasRegressionFormatter(m_item.m_displayType))
        LoadNumberFormatter(element, kRegressionFormatter, m_item.m_regressionFormatter);

    m_item.m_name = element.attribute(kName);
    m_item.m_equation = element.attribute(
        m_item.m_displayType == ZCurveFitTexts::UserDefinedType ? kUserExpression : kExpression);
    m_item.m_equationCopy = m_item.m_equation;

    // An absent count reads as 0. The term count is applied before the children are read because
    // changing it resets parameters and descriptions, which would overwrite restored values.
    const int terms = ReadIntOrZero(element, kCountOfTerms);
    if (m_item.AreTermsAdjustable())
        m_item.SetCountOfTerms(terms);
    m_item.m_fitStatus = ReadIntOrZero(element, kStatus);
    const int descriptionCount = ReadIntOrZero(element, kDescriptionCount);
    // Parsing the expression gives the descriptions and parameter lists the sizes the checks below
    // rely on. No refit is asked for, since the stored fit is about to be restored.
    if (m_item.m_displayType == ZCurveFitTexts::UserDefinedType)
        m_item.SetUserExpression(m_item.m_equation, false);

    // The children are used only if they fit the item as now set up. With 3 stored descriptions
    // against 4 in the item, descriptions, parameters and results all keep the values the set-up
    // gave them, and the bundle is not touched.
    if (descriptionCount == m_item.m_descriptions.size()) {
        m_item.m_descriptions.clear();
        for (QDomElement child = element.firstChildElement(kDescription); !child.isNull();
             child = child.nextSiblingElement(kDescription)) {
            CurveFitParameterDescription description;
            description.abbreviation = child.attribute(kAbbreviation);
            description.parameterIndex = ReadIntOrZero(child, kIndexToActual);
            m_item.m_descriptions.append(description);
        }
        int k = 0;
        // Stops at the shortest of the three parameter lists, so surplus children are ignored and
        // entries without a child keep their present values.
        for (QDomElement child = element.firstChildElement(kParameter);
             !child.isNull() && k < m_item.m_defaultParameters.size();
             child = child.nextSiblingElement(kParameter), ++k) {
            if (k >= m_item.m_parameters.size() || k >= m_item.m_fittedParameters.size())
                break;
            m_item.m_parameters[k].locked = ReadIntOrZero(child, kLocked) != 0;
            m_item.m_parameters[k].estimateInitialGuess = ReadIntOrZero(child, kEstimate) != 0;
            m_item.m_defaultParameters[k].value = ReadDoubleOrZero(child, kDefaultValue);
            // The parameter's own value is the start value of a fit; the fitted value and its
            // error live in the separate fitted list.
            m_item.m_parameters[k].value = ReadDoubleOrZero(child, kInitialValue);
            m_item.m_fittedParameters[k].value = ReadDoubleOrZero(child, kResultValue);
            m_item.m_fittedParameters[k].error = ReadDoubleOrZero(child, kFitGoodness);
        }
        // Hands the bundle the start values and then the stored outcome with its status, so the
        // saved fit is put back without being computed again.
        if (m_item.m_curveFitBundle) {
            m_item.m_curveFitBundle->SetParameters(m_item.m_parameters);
            m_item.m_curveFitBundle->SetFitResult(m_item.m_fittedParameters, m_item.m_fitStatus);
        }
        int j = 0;
        // Results are matched by position against the list built for the display type; children
        // beyond its end are ignored.
        for (QDomElement child = element.firstChildElement(kResult);
             !child.isNull() && j < m_item.m_results.size(); child = child.nextSiblingElement(kResult), ++j) {
            m_item.m_results[j].name = child.attribute(kResultName);
            m_item.m_results[j].abbreviation = child.attribute(kResultAbbreviation);
            m_item.m_results[j].value = ReadDoubleOrZero(child, kResultValueAttribute);
            m_item.m_results[j].valid = ReadIntOrZero(child, kResultValidity) != 0;
        }
    }
    m_item.FollowDataRendererGeometry();
    m_item.NotifyObservers();
}

// Keeps a reference only, so the item must outlive this object.
ZCurveFitDisplayItemPersistence::ZCurveFitDisplayItemPersistence(ZCurveFitDisplayItem& owner) : m_item(owner)
{
}
