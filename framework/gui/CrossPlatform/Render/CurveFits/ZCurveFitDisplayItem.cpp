/*
 * Runs one curve fit over the data of a renderer and shows its curve. The constructor follows the
 * source bundle, takes a curve-fit bundle from the repository, points it at the source's data and,
 * given a plot area and a dependent axis, makes the curve renderer. StartFit hands the parameters
 * to the fit bundle, whose events come back through OnFitProgress and OnFitDataChanged; these
 * update the status and results and tell the observers. Fit types, expressions and persistence are
 * left to helper objects built on the item. Either bundle can go before the item, so their
 * pointers are cleared on deletion and tested before use.
 */
#include "Render/CurveFits/ZCurveFitDisplayItem.h"

#include "Render/CurveFits/ZCurveFitDisplayItemPersistence.h"
#include "Render/CurveFits/ZCurveFitDisplayItemTypes.h"

#include "Analysis/IDataUserCurveFitFunction.h"
#include "DataBundles/IDataBundleCurveFit.h"
#include "DataBundles/ZCurveFitBundleProgressEventArgs.h"
#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/ICurveFitControlsObserver.h"
#include "Render/Contracts/ICurveFitDisplayItemOwner.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/CurveFits/ZCurveFitStartedEventArgs.h"
#include "Render/CurveFits/ZLinearCurveFitRenderer.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZRendererInputFollower.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include <cmath>

ZCurveFitDisplayItem::ZCurveFitDisplayItem(QGraphicsItem* parent, IRendererDataBundle* sourceBundle,
                                           ZTwoDimensionDataRender* dataRenderer, int rendererInput,
                                           ICurveFitDisplayItemOwner* owner, ZPlotArea* plotArea,
                                           ZLinearAxis* dependentAxis, int displayType, bool loading)
    : QGraphicsWidget(parent), m_loading(loading), m_sourceBundle(sourceBundle), m_displayType(displayType),
      m_dataRenderer(dataRenderer), m_rendererInput(rendererInput), m_owner(owner),
      m_persistence(std::make_unique<ZCurveFitDisplayItemPersistence>(*this)),
      m_types(std::make_unique<ZCurveFitDisplayItemTypes>(*this)),
      m_runLook(std::make_unique<ZRendererInputFollower>(sourceBundle, 1)),
      m_independentNames(std::make_unique<ZRendererInputFollower>(sourceBundle, 0))
{
    setFocusPolicy(Qt::NoFocus);
    // Both handlers are set before SubscribeToSourceBundle starts the followers. They capture
    // this, which is sound because the item owns the followers: m_runLook follows input 1, the
    // dependent data, and m_independentNames input 0.
    m_runLook->SetSymbolHandler([this](const ZDataSymbol& symbol) { OnRunSymbolChanged(symbol); });
    m_independentNames->SetNameHandler([this](const ZData::ZNameChangedEventArgs& args) {
        if (args.GetNameKind() == ZData::ZNameChangedEventArgs::SymbolName)
            OnIndependentSymbolRenamed();
    });
    if (m_sourceBundle)
        SubscribeToSourceBundle();

    // Without a repository, or when the created object is not a curve-fit bundle, the pointer
    // stays null and the item exists without being able to fit.
    if (ZDataRepository* repository = ZDataRepository::Instance())
        m_curveFitBundle =
            dynamic_cast<ZData::IDataBundleCurveFit*>(repository->CreateDataBundleCurveFit(this));
    if (m_curveFitBundle) {
        // The item subscribes after the source is set, so notices raised by that call do not reach
        // an item that is still being built.
        m_curveFitBundle->SetSourceBundle(m_sourceBundle ? m_sourceBundle->GetFitSource() : nullptr);
        SubscribeToCurveFitBundle();
    }
    ReadSymbols();

    // Input 0 is the independent data and gets no curve. The curve renderer becomes a child of the
    // item's parent, not of the item, so Qt does not delete, move or hide it along with the item;
    // the methods below do that explicitly.
    if (m_rendererInput != 0 && plotArea && dependentAxis) {
        if (ZCurveFitTexts::IsLinear(m_displayType))
            m_curveRenderer = new ZLinearCurveFitRenderer(parent, this, m_curveFitBundle, m_rendererInput,
                                                          plotArea, dependentAxis);
        else
            m_curveRenderer = new ZCurveFitRenderer(parent, this, m_curveFitBundle, m_rendererInput, plotArea,
                                                    dependentAxis);
    }

    SetCurveFitType(m_displayType);

    if (m_curveRenderer) {
        ApplyRunColor();
        m_curveRenderer->show();
        // The owner learns of the item before the first fit starts, so it already knows the item
        // when the fit's notices arrive.
        if (m_owner)
            m_owner->CurveFitItemCreated(this, true);
        // A loading item does not start its fit here. Start is called on the bundle directly, so
        // CurveFitStarted is not raised for this first fit as it is by StartFit.
        if (!m_loading && m_curveFitBundle)
            m_curveFitBundle->Start();
    }

    // Default formats: results and the RMS value get 3 significant figures, errors 2, and the
    // regression value 3 fixed decimals, so 0.99876 reads 0.999.
    m_resultsFormatter.SetOutputFormatMode(ZNumberFormatter::SignificantFigures);
    m_resultsFormatter.SetSignificantFigures(3);
    m_errorsFormatter.SetOutputFormatMode(ZNumberFormatter::SignificantFigures);
    m_errorsFormatter.SetSignificantFigures(2);
    m_regressionFormatter.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    m_regressionFormatter.SetFixedDecimals(3);
    m_rmsFormatter.SetOutputFormatMode(ZNumberFormatter::SignificantFigures);
    m_rmsFormatter.SetSignificantFigures(3);
    // The flag stays set through SetCurveFitType and the start decision above, and is dropped once
    // the item is built.
    m_loading = false;
}

// The order matters. Source notices stop first, then the owner is told while the item is still
// whole. The fit is stopped and its function taken from the bundle while m_fitFunction still
// exists; only then do the curve renderer and the bundle go, and the function is freed last.
ZCurveFitDisplayItem::~ZCurveFitDisplayItem()
{
    UnsubscribeFromSourceBundle();
    if (m_owner)
        m_owner->CurveFitItemDestroyed(this);
    if (m_curveFitBundle) {
        m_curveFitBundle->Stop();
        m_curveFitBundle->SetFunction(nullptr);
        UnsubscribeFromCurveFitBundle();
    }
    // The curve renderer gives the bundle back; without one the item does.
    if (m_curveRenderer) {
        // Deleted by hand because the curve renderer is not a child of this item.
        delete m_curveRenderer;
        m_curveRenderer = nullptr;
    } else {
        ReleaseCurveFitBundle();
    }
    m_curveFitBundle = nullptr;
    // Iterates over a copy, since an observer may call RemoveObserver from within the notice and
    // change m_observers.
    const QList<ICurveFitControlsObserver*> observers = m_observers;
    for (ICurveFitControlsObserver* observer : observers)
        observer->OnCurveFitControlsDestroyed();
    m_observers.clear();
    m_userFunction = nullptr;
    m_fitFunction.reset();
}

void ZCurveFitDisplayItem::ReleaseCurveFitBundle()
{
    // Gives the bundle back to the repository that created it. A second call finds the pointer
    // null and does nothing; without a repository the pointer is only forgotten.
    if (!m_curveFitBundle)
        return;
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->DeleteDataBundle(m_curveFitBundle);
    m_curveFitBundle = nullptr;
}

// ---- subscriptions -----------------------------------------------------------------------------

void ZCurveFitDisplayItem::SetSourceSubscribed(bool subscribed)
{
    // Repeated calls with the same state do nothing, so handlers are not added twice. Subscribing
    // without a source is refused and leaves the flag false, while unsubscribing is still carried
    // out after the source pointer is gone.
    if (m_sourceSubscribed == subscribed || (subscribed && !m_sourceBundle))
        return;
    m_sourceSubscribed = subscribed;
    m_runLook->SetFollowing(subscribed);
    m_independentNames->SetFollowing(subscribed);
    // Left through the events taken when subscribing: the source may be gone
    // by now, and events that went with their bundle are touched no more.
    ZData::IDataBundle* events = subscribed ? &m_sourceBundle->GetBundleEvents() : m_sourceEvents;
    m_sourceEvents = subscribed ? events : nullptr;
    // When leaving, only the address of BundleDeleted is used to ask whether the event is still
    // registered. If it is not, the detaching is skipped, but the flag, the followers and
    // m_sourceEvents have been reset already.
    if (!events || (!subscribed && !IsRegistered(&events->BundleDeleted)))
        return;
    // These four events carry the same argument type and have the same effect, so they share a
    // handler. SelectionUpdated has its own argument type and needs a separate one.
    SetSubscribed(events->SelectionAdded, MakeDelegate(this, &ZCurveFitDisplayItem::OnSourceSelection),
                  subscribed);
    SetSubscribed(events->SelectionChanged, MakeDelegate(this, &ZCurveFitDisplayItem::OnSourceSelection),
                  subscribed);
    SetSubscribed(events->SelectionDeactivated, MakeDelegate(this, &ZCurveFitDisplayItem::OnSourceSelection),
                  subscribed);
    SetSubscribed(events->SelectionRemoved, MakeDelegate(this, &ZCurveFitDisplayItem::OnSourceSelection),
                  subscribed);
    SetSubscribed(events->SelectionUpdated,
                  MakeDelegate(this, &ZCurveFitDisplayItem::OnSourceSelectionUpdated), subscribed);
    SetSubscribed(events->BundleDeleted, MakeDelegate(this, &ZCurveFitDisplayItem::OnSourceDeleted),
                  subscribed);
}

void ZCurveFitDisplayItem::SubscribeToSourceBundle()
{
    SetSourceSubscribed(true);
}

void ZCurveFitDisplayItem::UnsubscribeFromSourceBundle()
{
    SetSourceSubscribed(false);
}

void ZCurveFitDisplayItem::SetCurveFitSubscribed(bool subscribed)
{
    // Unlike the source side, this keeps no flag: the constructor subscribes once, and after
    // OnCurveFitBundleDeleted has cleared the pointer, the destructor's unsubscribe ends here.
    if (!m_curveFitBundle)
        return;
    SetSubscribed(m_curveFitBundle->BundleDataChanged,
                  MakeDelegate(this, &ZCurveFitDisplayItem::OnFitDataChanged), subscribed);
    SetSubscribed(m_curveFitBundle->FitProgress, MakeDelegate(this, &ZCurveFitDisplayItem::OnFitProgress),
                  subscribed);
    SetSubscribed(m_curveFitBundle->BundleDeleted,
                  MakeDelegate(this, &ZCurveFitDisplayItem::OnCurveFitBundleDeleted), subscribed);
}

void ZCurveFitDisplayItem::SubscribeToCurveFitBundle()
{
    SetCurveFitSubscribed(true);
}

void ZCurveFitDisplayItem::UnsubscribeFromCurveFitBundle()
{
    SetCurveFitSubscribed(false);
}

void ZCurveFitDisplayItem::OnSourceSelection(ZData::IDataBundle&, ZData::ZSelectionEventArgs&)
{
    // The curve-fit bundle follows the same selections and fits again.
    m_fitStatus = FitRunningStatus;
}

void ZCurveFitDisplayItem::OnSourceSelectionUpdated(ZData::IDataBundle&, ZData::ZSelectionUpdatedEventArgs&)
{
    // Only the status changes here; the new numbers arrive through OnFitDataChanged.
    m_fitStatus = FitRunningStatus;
}

void ZCurveFitDisplayItem::OnSourceDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    ReleaseSourceBundle();
}

void ZCurveFitDisplayItem::ReleaseSourceBundle()
{
    // The followers stop with the subscriptions and, without a source, are
    // never started again.
    UnsubscribeFromSourceBundle();
    // The item lives on without a source: GetIndependentOffset answers 0, ApplyRunColor does
    // nothing and SetVisible no longer subscribes.
    m_sourceBundle = nullptr;
}

void ZCurveFitDisplayItem::OnRunSymbolChanged(const ZDataSymbol& symbol)
{
    if (m_curveRenderer) {
        // fromRgba keeps the alpha part of the colour, which the QColor constructor taking a QRgb
        // would ignore. Since baseColor is a plain field, ApplyBaseColor has to follow the
        // assignment.
        m_curveRenderer->baseColor = QColor::fromRgba(symbol.GetColor());
        m_curveRenderer->ApplyBaseColor();
        m_curveRenderer->SetDataSymbol(symbol);
        m_curveRenderer->update();
    }
    update();
    OnSymbolsChanged();
}

void ZCurveFitDisplayItem::OnIndependentSymbolRenamed()
{
    // The symbols are refreshed first, so that observers reading the item during the notice see
    // the new ones.
    RefreshSymbols();
    NotifyObservers();
    OnSymbolsChanged();
}

void ZCurveFitDisplayItem::OnCurveFitBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    // Unsubscribes while the pointer is still set, because SetCurveFitSubscribed does nothing
    // without it. With the pointer cleared, the destructor neither stops the bundle nor gives it
    // back.
    UnsubscribeFromCurveFitBundle();
    m_curveFitBundle = nullptr;
}

void ZCurveFitDisplayItem::OnFitProgress(ZData::IDataBundleCurveFit&,
                                         ZData::ZCurveFitBundleProgressEventArgs& args)
{
    m_fitStatus = args.GetStatus();
    const int count = args.GetEvaluationCount();
    // Progress rises with every notice, even when the reported count is missing or behind. From
    // 10, a count of 25 gives 25, while a count of 8 or 0 gives 11. StartFit sets it back to 0.
    m_progress = count > 0 && unsigned(count) > m_progress ? unsigned(count) : m_progress + 1;
    OnFitStatusChanged(m_fitStatus);
    update();
}

void ZCurveFitDisplayItem::OnFitDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&)
{
    // The notice can also come while the fit is running; then the parameters are left alone and
    // only the status, the observers and the display are updated. Once the fit is at rest, the
    // fitted parameters are taken over before UpdateResultValues runs, and the results are marked
    // valid last.
    if (m_curveFitBundle && !m_curveFitBundle->IsRunning()) {
        m_fittedParameters = m_curveFitBundle->GetParameters();
        UpdateResultValues();
        m_resultsValid = true;
    }
    OnFitStatusChanged(m_fitStatus);
    NotifyObservers();
    update();
}

// ---- the item ----------------------------------------------------------------------------------

void ZCurveFitDisplayItem::SetPlotArea(ZPlotArea* plotArea)
{
    // The curve renderer is a sibling rather than a child, so it has to be told about the new plot
    // area separately.
    setParentItem(plotArea);
    if (m_curveRenderer)
        m_curveRenderer->SetPlotArea(plotArea);
}

void ZCurveFitDisplayItem::SetVisible(bool visible)
{
    // Shows or hides the curve, not the item itself. Unlike SetRendererVisible, it also stops or
    // resumes following the source, so while hidden the item gets no symbol, name or selection
    // notices from it.
    if (m_curveRenderer)
        m_curveRenderer->setVisible(visible);
    if (m_sourceBundle)
        SetSourceSubscribed(visible);
}

bool ZCurveFitDisplayItem::IsVisible() const
{
    // Answers for the curve: an item without a curve renderer counts as not visible, and so does a
    // curve whose parent item is hidden.
    return m_curveRenderer && m_curveRenderer->isVisible();
}

void ZCurveFitDisplayItem::SetSourceInputUnit(int input, int unit)
{
    if (m_sourceBundle)
        m_sourceBundle->SetInputUnit(input, unit);
}

void ZCurveFitDisplayItem::SetEnabled(bool enabled)
{
    // An inactive item keeps its enabled state, and its owner is not told.
    if (!m_active)
        return;
    m_enabled = enabled;
    if (m_owner)
        m_owner->CurveFitItemEnabledChanged(this, enabled);
}

void ZCurveFitDisplayItem::SetRendererActive(bool active)
{
    // The curve of a disabled item keeps the look it has; enabling the item later does not replay
    // a change ignored here.
    if (!m_enabled || !m_curveRenderer)
        return;
    m_curveRenderer->active = active;
    m_curveRenderer->ApplyActive();
}

double ZCurveFitDisplayItem::GetIndependentOffset() const
{
    return m_sourceBundle ? m_sourceBundle->GetInputOffset(0) : 0.0;
}

void ZCurveFitDisplayItem::RendererDestroyed(ZCurveFitRenderer* renderer)
{
    // The curve renderer hangs from a parent item and can be destroyed before this item.
    // Forgetting the pointer keeps the destructor from deleting it again; a call for some other
    // renderer is ignored.
    if (renderer == m_curveRenderer)
        m_curveRenderer = nullptr;
}

void ZCurveFitDisplayItem::SetRendererVisible(bool visible)
{
    if (m_curveRenderer)
        m_curveRenderer->setVisible(visible);
}

void ZCurveFitDisplayItem::FollowDataRendererGeometry()
{
    // The curve takes the geometry of the data renderer, not of this item, so that it lies over
    // the data it fits. A move or resize of the item is only the occasion to copy it again.
    if (m_curveRenderer && m_dataRenderer)
        m_curveRenderer->setGeometry(m_dataRenderer->geometry());
}

void ZCurveFitDisplayItem::moveEvent(QGraphicsSceneMoveEvent* event)
{
    QGraphicsWidget::moveEvent(event);
    FollowDataRendererGeometry();
}

void ZCurveFitDisplayItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    FollowDataRendererGeometry();
}

void ZCurveFitDisplayItem::ApplyRunColor()
{
    ZDataSymbol symbol;
    // When the input reads no data set there is no symbol, and the curve keeps its present colour.
    if (!m_curveRenderer || !m_sourceBundle || !m_sourceBundle->GetInputDataSymbol(1, symbol))
        return;
    m_curveRenderer->baseColor = QColor::fromRgba(symbol.GetColor());
    m_curveRenderer->ApplyBaseColor();
    m_curveRenderer->SetDataSymbol(symbol);
    m_curveRenderer->update();
}

// ---- parameters --------------------------------------------------------------------------------

bool ZCurveFitDisplayItem::IndexOf(int i, int& k) const
{
    // Translates position i in the descriptions into index k in the parameter lists; the two need
    // not be equal. A description at i = 0 with parameterIndex 2 gives k = 2, and the answer is
    // false if there are only two parameters. Callers may use k only after true: on failure it is
    // either untouched or out of range.
    if (m_descriptions.isEmpty() || i < 0 || i >= m_descriptions.size() || m_parameters.isEmpty())
        return false;
    k = m_descriptions[i].parameterIndex;
    return k >= 0 && k < m_parameters.size();
}

QString ZCurveFitDisplayItem::GetEquation() const
{
    // An accepted user expression takes precedence over the equation built for the type.
    return m_acceptedExpression.isEmpty() ? m_equation : m_acceptedExpression;
}

int ZCurveFitDisplayItem::GetParameterCount() const
{
    // Types 3 and 14 derive the count from the number of terms: with 2 terms, type 3 has 2
    // parameters and type 14 has 3 * 2 + 1 = 7. Other types have one per description.
    if (m_displayType == 3)
        return m_countOfTerms;
    if (m_displayType == 14)
        return 3 * m_countOfTerms + 1;
    return m_descriptions.size();
}

QString ZCurveFitDisplayItem::GetParameterName(int i) const
{
    int k = 0;
    // The name is looked up by i, but k must be valid too, so a description without a matching
    // parameter gives the invalid text.
    return IndexOf(i, k) ? m_descriptions[i].name : ZCurveFitTexts::InvalidParameterText();
}

QString ZCurveFitDisplayItem::GetParameterAbbreviation(int i) const
{
    int k = 0;
    return IndexOf(i, k) ? m_descriptions[i].abbreviation : ZCurveFitTexts::InvalidParameterText();
}

bool ZCurveFitDisplayItem::SetParameterAbbreviation(int i, const QString& text)
{
    int k = 0;
    // Checked before the write, so a bad index changes nothing and is reported as false.
    if (!IndexOf(i, k))
        return false;
    m_descriptions[i].abbreviation = text;
    return true;
}

double ZCurveFitDisplayItem::GetParameterFitValue(int i) const
{
    int k = 0;
    // IndexOf checks k against m_parameters only. The fitted list is replaced by what the bundle
    // returns and may be shorter, hence the second check.
    return IndexOf(i, k) && k < m_fittedParameters.size() ? m_fittedParameters[k].value : 0.0;
}

double ZCurveFitDisplayItem::GetParameterUncertainty(int i) const
{
    int k = 0;
    return IndexOf(i, k) && k < m_fittedParameters.size() ? m_fittedParameters[k].error : 0.0;
}

bool ZCurveFitDisplayItem::IsParameterValid(int i) const
{
    int k = 0;
    return IndexOf(i, k);
}

double ZCurveFitDisplayItem::GetParameterInitialValue(int i) const
{
    int k = 0;
    return IndexOf(i, k) ? m_parameters[k].value : 0.0;
}

void ZCurveFitDisplayItem::SetParameterInitialValue(int i, double value)
{
    int k = 0;
    if (!IndexOf(i, k))
        return;
    // Going back to exactly the default value lets the fit estimate its own starting guess again;
    // another value is taken as the user's choice. With a default of 1.0, entering 1.0 sets the
    // flag and 2.5 clears it.
    m_parameters[k].estimateInitialGuess =
        k < m_defaultParameters.size() && value == m_defaultParameters[k].value;
    m_parameters[k].value = value;
    // The results were computed from the old starting value, so they no longer count.
    m_resultsValid = false;
}

bool ZCurveFitDisplayItem::IsParameterLocked(int i) const
{
    int k = 0;
    return IndexOf(i, k) && m_parameters[k].locked;
}

void ZCurveFitDisplayItem::SetParameterLocked(int i, bool locked)
{
    int k = 0;
    if (!IndexOf(i, k))
        return;
    m_parameters[k].locked = locked;
    m_resultsValid = false;
    // Locking clears the estimate flag. Unlocking sets it only if the value still equals the
    // default, so a value typed in by the user is kept as the guess.
    m_parameters[k].estimateInitialGuess =
        !locked && k < m_defaultParameters.size() && m_parameters[k].value == m_defaultParameters[k].value;
}

void ZCurveFitDisplayItem::SetParameterEstimateInitialGuess(int i, bool estimate)
{
    int k = 0;
    // Sets the flag directly; a later call of the value or lock setter derives it anew.
    if (IndexOf(i, k))
        m_parameters[k].estimateInitialGuess = estimate;
}

bool ZCurveFitDisplayItem::GetParameterEstimateInitialGuess(int i) const
{
    int k = 0;
    return IndexOf(i, k) && m_parameters[k].estimateInitialGuess;
}

void ZCurveFitDisplayItem::ResetParameters()
{
    // Both lists restart from the defaults, so the fitted values match the starting ones. The fit
    // bundle learns of this only through ApplyParameters or StartFit.
    m_parameters = m_defaultParameters;
    m_fittedParameters = m_parameters;
}

// ---- results -----------------------------------------------------------------------------------

double ZCurveFitDisplayItem::GetResultValue(int j) const
{
    // A 0.0 may be a real result or a bad index; IsResultValid tells them apart.
    return IsResultIndexValid(j) ? m_results[j].value : 0.0;
}

bool ZCurveFitDisplayItem::IsResultValid(int j) const
{
    return IsResultIndexValid(j) && m_results[j].valid;
}

bool ZCurveFitDisplayItem::SetResultName(int j, const QString& text)
{
    if (!IsResultIndexValid(j))
        return false;
    m_results[j].name = text;
    return true;
}

QString ZCurveFitDisplayItem::GetResultName(int j) const
{
    return IsResultIndexValid(j) ? m_results[j].name : QString();
}

bool ZCurveFitDisplayItem::SetResultAbbreviation(int j, const QString& text)
{
    if (!IsResultIndexValid(j))
        return false;
    m_results[j].abbreviation = text;
    return true;
}

QString ZCurveFitDisplayItem::GetResultAbbreviation(int j) const
{
    return IsResultIndexValid(j) ? m_results[j].abbreviation : QString();
}

// ---- the fit -----------------------------------------------------------------------------------

bool ZCurveFitDisplayItem::GetSkipFlaggedSamples() const
{
    // The setting is kept in the fit bundle, not in the item: without a bundle this answers false
    // and the setter has no effect.
    return m_curveFitBundle && m_curveFitBundle->GetSkipFlaggedPoints();
}

void ZCurveFitDisplayItem::SetSkipFlaggedSamples(bool skip)
{
    if (m_curveFitBundle)
        m_curveFitBundle->SetSkipFlaggedPoints(skip);
}

bool ZCurveFitDisplayItem::IsFitRunning() const
{
    return m_curveFitBundle && m_curveFitBundle->IsRunning();
}

void ZCurveFitDisplayItem::StartFit()
{
    // The old state is cleared before the bundle starts, because notices raised from within Start
    // would otherwise be overwritten.
    m_resultsValid = false;
    m_fitStatus = FitRunningStatus;
    m_progress = 0;
    // Until the fit reports, the fitted values read as the starting values.
    m_fittedParameters = m_parameters;
    // Until UpdateResultValues fills them in, readers must go by the valid flag and not by the
    // value.
    for (CurveFitResult& result : m_results) {
        result.value = 7.77;
        result.valid = false;
    }
    if (m_curveFitBundle) {
        // The parameters go in before Start so that the fit begins from them. CurveFitStarted is
        // raised afterwards, and only when there is a bundle to run.
        m_curveFitBundle->SetParameters(m_parameters);
        m_curveFitBundle->Start();
        ZCurveFitStartedEventArgs args(*this);
        CurveFitStarted.Raise(*this, args);
    }
}

void ZCurveFitDisplayItem::StopFit()
{
    if (m_curveFitBundle)
        m_curveFitBundle->Stop();
}

void ZCurveFitDisplayItem::ApplyParameters()
{
    // Hands over the parameters without calling Start and without clearing the results, unlike
    // StartFit.
    if (m_curveFitBundle)
        m_curveFitBundle->SetParameters(m_parameters);
    update();
    updateGeometry();
}

void ZCurveFitDisplayItem::Activate()
{
    // The data renderer's owner is asked first, then the curve is made active, and the item's
    // owner hears of it last. Unlike SetRendererActive, this does not look at the enabled state.
    if (m_dataRenderer && m_dataRenderer->GetRendererOwner())
        m_dataRenderer->GetRendererOwner()->RendererCurveFitRequest(m_dataRenderer, 1, 1, 0);
    if (m_curveRenderer && !m_curveRenderer->active) {
        m_curveRenderer->active = true;
        m_curveRenderer->ApplyActive();
    }
    if (m_owner)
        m_owner->CurveFitItemActivated(this, true);
}

QPointF ZCurveFitDisplayItem::GetLabelAnchor() const
{
    const QPointF centre = rect().center();
    // The anchor is chosen in steps: the curve's own anchor after a successful fit, otherwise the
    // middle of the selected data, otherwise the centre of the item.
    if (IsFitSuccessful())
        return m_curveRenderer ? m_curveRenderer->GetLabelAnchor() : centre;
    if (!m_sourceBundle || !m_dataRenderer)
        return centre;
    double xLow = 0.0;
    double xHigh = 0.0;
    double yLow = 0.0;
    double yHigh = 0.0;
    const bool xSelected = m_sourceBundle->GetSelectionRange(0, xLow, xHigh);
    const bool ySelected = m_sourceBundle->GetSelectionRange(1, yLow, yHigh);
    if (!xSelected && !ySelected)
        return centre;
    const ZLinearAxis* xAxis = m_dataRenderer->GetIndependentAxis();
    const ZLinearAxis* yAxis = m_dataRenderer->GetDependentAxis();
    // An input without a selection counts as selected over the full range of its axis, so a
    // selection on one input is enough to place the label.
    if (!xSelected) {
        xLow = xAxis ? xAxis->GetMinimum() : 0.0;
        xHigh = xAxis ? xAxis->GetMaximum() : 10.0;
    }
    if (!ySelected) {
        yLow = yAxis ? yAxis->GetMinimum() : -10.0;
        yHigh = yAxis ? yAxis->GetMaximum() : 10.0;
    }
    // Both axes are needed to place the point; without them the centre stays.
    if (!xAxis || !yAxis)
        return centre;
    // The midpoint is taken in axis values and then turned into a position. With x selected from 2
    // to 4 and a y axis from 0 to 10, the point is (3, 5).
    return QPointF(xAxis->ValueToPosition(0.5 * (xLow + xHigh)),
                   yAxis->ValueToPosition(0.5 * (yLow + yHigh)));
}

std::pair<double, double> ZCurveFitDisplayItem::GetLabelAnchorValue() const
{
    // Without a curve the answer is (0, 0), which cannot be told from a real point there.
    return m_curveRenderer ? m_curveRenderer->FindCurvePointNearCentre()
                           : std::pair<double, double>(0.0, 0.0);
}

// ---- appearance --------------------------------------------------------------------------------

ZNumberFormatter ZCurveFitDisplayItem::GetNumberFormatter(int kind) const
{
    // The kinds are 0 results, 1 errors, 2 regression and 3 RMS, the same as in
    // SetNumberFormatter. An unknown kind gets a default formatter here and is ignored by the
    // setter.
    switch (kind) {
    case 0:
        return m_resultsFormatter;
    case 1:
        return m_errorsFormatter;
    case 2:
        return m_regressionFormatter;
    case 3:
        return m_rmsFormatter;
    default:
        return ZNumberFormatter();
    }
}

void ZCurveFitDisplayItem::SetNumberFormatter(int kind, const ZNumberFormatter& formatter)
{
    switch (kind) {
    case 0:
        m_resultsFormatter = formatter;
        break;
    case 1:
        m_errorsFormatter = formatter;
        break;
    case 2:
        m_regressionFormatter = formatter;
        break;
    case 3:
        m_rmsFormatter = formatter;
        break;
    default:
        break;
    }
}

void ZCurveFitDisplayItem::SetCurveColor(const QColor& color)
{
    ZDataSymbol symbol;
    // Choosing a colour other than the run's stops the use of the run colour. Choosing the run's
    // own colour leaves the flag as it was, as does an input without a data set to compare with.
    if (m_sourceBundle && m_sourceBundle->GetInputDataSymbol(1, symbol) &&
        color != QColor::fromRgba(symbol.GetColor()))
        m_useRunColor = false;
    if (m_curveRenderer) {
        m_curveRenderer->baseColor = color;
        m_curveRenderer->ApplyBaseColor();
        m_curveRenderer->update();
    }
}

QColor ZCurveFitDisplayItem::GetCurveColor() const
{
    // Without a curve the result is an invalid QColor, which callers can test with isValid.
    return m_curveRenderer ? m_curveRenderer->baseColor : QColor();
}

void ZCurveFitDisplayItem::SetUseRunColor(bool use)
{
    m_useRunColor = use;
    // Turning the option on recolours the curve at once; turning it off keeps the present colour.
    if (use)
        ApplyRunColor();
}

void ZCurveFitDisplayItem::SetLineThickness(int thickness)
{
    // The thickness is stored in the curve renderer alone, so without one the setting is dropped
    // and GetLineThickness answers 0.
    if (!m_curveRenderer)
        return;
    m_curveRenderer->lineThicknessSetting = thickness;
    m_curveRenderer->ApplyLineThickness();
    m_curveRenderer->update();
}

int ZCurveFitDisplayItem::GetLineThickness() const
{
    return m_curveRenderer ? m_curveRenderer->lineThicknessSetting : 0;
}

// ---- observers ---------------------------------------------------------------------------------

void ZCurveFitDisplayItem::AddObserver(ICurveFitControlsObserver* observer)
{
    // Null and duplicates are refused, so an observer is told once per change and a single
    // RemoveObserver takes it off completely.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void ZCurveFitDisplayItem::RemoveObserver(ICurveFitControlsObserver* observer)
{
    m_observers.removeOne(observer);
}

void ZCurveFitDisplayItem::NotifyObservers()
{
    // A copy again, as observers may add or remove themselves while being told.
    const QList<ICurveFitControlsObserver*> observers = m_observers;
    for (ICurveFitControlsObserver* observer : observers)
        observer->OnCurveFitChanged();
}

bool ZCurveFitDisplayItem::QueryObservers(int query)
{
    const QList<ICurveFitControlsObserver*> observers = m_observers;
    for (ICurveFitControlsObserver* observer : observers) {
        // The first observer that says yes decides, and the rest are not asked. With no observers
        // the answer is false.
        if (observer->IsCurveFitQueryTrue(query))
            return true;
    }
    return false;
}

void ZCurveFitDisplayItem::Save(QDomElement& element)
{
    m_persistence->Save(element);
}

void ZCurveFitDisplayItem::Load(QDomElement& element)
{
    m_persistence->Load(element);
}

QString ZCurveFitDisplayItem::GetLastUserExpressionTemplate()
{
    // Goes through the helper class, not through m_types, so the last template is shared by the
    // items instead of belonging to one.
    return ZCurveFitDisplayItemTypes::GetLastUserExpressionTemplate();
}

void ZCurveFitDisplayItem::SetLastUserExpressionTemplate(const QString& text)
{
    ZCurveFitDisplayItemTypes::SetLastUserExpressionTemplate(text);
}

ZCalcParserLib::IUserCurveFitExpressionAccess* ZCurveFitDisplayItem::GetUserExpressionAccess() const
{
    return m_types->GetUserExpressionAccess();
}

int ZCurveFitDisplayItem::GetUserExpressionStatus() const
{
    return m_types->GetUserExpressionStatus();
}

void ZCurveFitDisplayItem::SetCurveFitType(int type)
{
    // The logic of the fit types lives in m_types, which is built in the initializer list and is
    // therefore ready when the constructor calls this.
    m_types->SetCurveFitType(type);
}

void ZCurveFitDisplayItem::SetTermLimits()
{
    m_types->SetTermLimits();
}

void ZCurveFitDisplayItem::BuildNameAndEquation()
{
    m_types->BuildNameAndEquation();
}

void ZCurveFitDisplayItem::BuildStandardNameAndEquation()
{
    m_types->BuildStandardNameAndEquation();
}

void ZCurveFitDisplayItem::BuildParameterDescriptions()
{
    m_types->BuildParameterDescriptions();
}

void ZCurveFitDisplayItem::BuildUserParameterDescriptions()
{
    m_types->BuildUserParameterDescriptions();
}

void ZCurveFitDisplayItem::BuildResultDescriptions()
{
    m_types->BuildResultDescriptions();
}

void ZCurveFitDisplayItem::FillDefaultParameters(const ZData::IDataCurveFitFunction* function, double value,
                                                 bool locked)
{
    m_types->FillDefaultParameters(function, value, locked);
}

void ZCurveFitDisplayItem::SetDefaultParameterValues()
{
    m_types->SetDefaultParameterValues();
}

void ZCurveFitDisplayItem::UpdateResultValues()
{
    // OnFitDataChanged calls this after replacing m_fittedParameters and before marking the
    // results valid; that order has to stay.
    m_types->UpdateResultValues();
}

int ZCurveFitDisplayItem::GetCountOfTerms()
{
    return m_types->GetCountOfTerms();
}

bool ZCurveFitDisplayItem::SetCountOfTerms(int count)
{
    return m_types->SetCountOfTerms(count);
}

bool ZCurveFitDisplayItem::SetUserExpression(const QString& text, bool refit)
{
    return m_types->SetUserExpression(text, refit);
}

void ZCurveFitDisplayItem::ReadSymbols()
{
    // The constructor uses this for the first reading; later renames of the independent symbol go
    // through RefreshSymbols.
    m_types->ReadSymbols();
}

void ZCurveFitDisplayItem::RefreshSymbols()
{
    m_types->RefreshSymbols();
}
