#pragma once

#include "DataStore/Contracts/CurveFitParams.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Render/Contracts/ICurveFitControls.h"
#include "Render/CurveFits/ZCurveFitTexts.h"

#include <QGraphicsWidget>
#include <QList>
#include <QVector>

#include <memory>

class ICurveFitControlsObserver;
class ICurveFitDisplayItemOwner;
class IRendererDataBundle;
class ZCurveFitRenderer;
class ZLinearAxis;
class ZPlotArea;
class ZTwoDimensionDataRender;

namespace ZCalcParserLib {
class IUserCurveFitExpressionAccess;
}
namespace ZData {
class IDataBundle;
class IDataCurveFitFunction;
class IDataUserCurveFitFunction;
class ZBundleDataChangedEventArgs;
class ZCurveFitBundleProgressEventArgs;
class ZDataBundleDeletedEventArgs;
class ZSelectionEventArgs;
class ZSelectionUpdatedEventArgs;
} // namespace ZData

class ZCurveFitDisplayItemPersistence;
class ZCurveFitDisplayItemTypes;
class ZDataSymbol;
class ZRendererInputFollower;

// One curve fit of the data a two-dimensional renderer draws: the model of
// its display type (0-24), the parameters with their initial values, locks
// and estimate flags, the fitted values, the result statistics, the status
// and progress of the fit, and the texts describing them. It owns a
// curve-fit bundle from the repository, which runs the fit on a thread of
// its own and reports back on the GUI thread, and a curve renderer that
// draws the fitted curve over the data. It paints nothing itself.
//
// Abstract: a concrete display supplies how the fit is presented (the six
// label and editor operations of ICurveFitControls).
//
// The item holds the structure, the controls and the fit's notices; the
// tables applied per display type are its ZCurveFitDisplayItemTypes and the
// persistence its ZCurveFitDisplayItemPersistence. GUI thread only.
class ZCurveFitDisplayItem : public QGraphicsWidget,
                             public ZData::IDataBundleOwner,
                             public ICurveFitControls,
                             public ZEventHandlerHost
{
public:
    // Status while a fit runs (and before the first report).
    static constexpr int FitRunningStatus = 12;
    // The value of the independent variable's own entry in a user fit.
    static constexpr double VariableEntryValue = 777.0;
    // A fit starts at once unless the item is made for loading.
    ZCurveFitDisplayItem(QGraphicsItem* parent, IRendererDataBundle* sourceBundle,
                         ZTwoDimensionDataRender* dataRenderer, int rendererInput,
                         ICurveFitDisplayItemOwner* owner, ZPlotArea* plotArea, ZLinearAxis* dependentAxis,
                         int displayType, bool loading);
    ~ZCurveFitDisplayItem() override;
    ZCurveFitDisplayItem(const ZCurveFitDisplayItem&) = delete;
    ZCurveFitDisplayItem& operator=(const ZCurveFitDisplayItem&) = delete;

    // ---- the item ----
    virtual void SetPlotArea(ZPlotArea* plotArea);
    // Shows or hides the curve renderer and follows the source bundle while shown.
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const;
    // Only while active.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // Only while enabled and with a curve renderer.
    virtual void SetRendererActive(bool active);
    virtual void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    virtual void OnFitStatusChanged(int) {}
    // The fitted run took a new symbol (the curve now has its colour and
    // marks) or the independent column a new symbol name (the equation now
    // names it); called after the item has followed the change.
    virtual void OnSymbolsChanged() {}
    virtual QString GetDefaultVariableSymbol() const { return QStringLiteral("x"); }
    virtual QString GetDefaultEquationSymbol() const { return QStringLiteral("x"); }
    virtual void BuildParameterDescriptions();
    virtual void BuildResultDescriptions();
    virtual void BuildNameAndEquation();
    virtual void BuildStandardNameAndEquation();

    void SetOwner(ICurveFitDisplayItemOwner* owner) { m_owner = owner; }
    // Shows the input of the fitted data in the unit, as the data renderer's
    // input now is; nothing without a source bundle.
    void SetSourceInputUnit(int input, int unit);
    // The data renderer let go of the bundle the fit follows (its run went
    // for good, or the bundle itself): the item leaves it while it is still
    // there and never reaches for it again. The fit keeps its results.
    void ReleaseSourceBundle();
    ICurveFitDisplayItemOwner* GetOwner() const { return m_owner; }
    double GetIndependentOffset() const;
    // The curve renderer tells the item it is gone.
    void RendererDestroyed(ZCurveFitRenderer* renderer);
    // Shows or hides the curve (its data renderer was shown or hidden).
    virtual void SetRendererVisible(bool visible);
    ZCurveFitRenderer* GetCurveRenderer() const { return m_curveRenderer; }
    bool IsResultIndexValid(int j) const { return j >= 0 && j < m_results.size(); }
    // Reads the independent symbol again and rebuilds the equation.
    void RefreshSymbols();
    QString GetEquationSymbol() const { return m_equationSymbol; }
    QString GetVariableSymbol() const { return m_variableSymbol; }
    // The template the next new user-defined fit starts from ("D*%1 + K" at
    // program start); exposed so tests can start from a known state.
    static QString GetLastUserExpressionTemplate();
    static void SetLastUserExpressionTemplate(const QString& text);

    // ---- read-outs of the state ----
    const QVector<ZData::CurveFit::Params>& GetParameters() const { return m_parameters; }
    const QVector<ZData::CurveFit::Params>& GetDefaultParameters() const { return m_defaultParameters; }
    const QVector<ZData::CurveFit::Params>& GetFittedParameters() const { return m_fittedParameters; }
    const QVector<CurveFitParameterDescription>& GetParameterDescriptions() const { return m_descriptions; }
    int GetFitStatus() const { return m_fitStatus; }
    bool AreResultsValid() const { return m_resultsValid; }
    ZData::IDataCurveFitFunction* GetFitFunction() const { return m_fitFunction.get(); }
    int GetVariableIndex() const { return m_variableIndex; }

    // ---- ICurveFitControls ----
    int GetCurveFitType() const override { return m_displayType; }
    QString GetCurveFitName() const override { return m_name; }
    QString GetEquation() const override;
    bool SetUserExpression(const QString& text, bool refit) override;
    int GetUserExpressionStatus() const override;
    int GetParameterCount() const override;
    QString GetParameterName(int i) const override;
    QString GetParameterAbbreviation(int i) const override;
    bool SetParameterAbbreviation(int i, const QString& text) override;
    double GetParameterFitValue(int i) const override;
    double GetParameterUncertainty(int i) const override;
    bool IsParameterValid(int i) const override;
    double GetParameterInitialValue(int i) const override;
    void SetParameterInitialValue(int i, double value) override;
    bool IsParameterLocked(int i) const override;
    void SetParameterLocked(int i, bool locked) override;
    void SetParameterEstimateInitialGuess(int i, bool estimate) override;
    bool GetParameterEstimateInitialGuess(int i) const override;
    void ResetParameters() override;
    bool IsFitSuccessful() const override { return m_fitStatus >= 0 && m_fitStatus <= 3; }
    QString GetFitStatusText() const override { return ZCurveFitTexts::GetFitStatusText(m_fitStatus); }
    int GetFitProgress() const override { return int(m_progress); }
    int GetResultCount() const override { return m_results.size(); }
    double GetResultValue(int j) const override;
    bool IsResultValid(int j) const override;
    bool SetResultName(int j, const QString& text) override;
    QString GetResultName(int j) const override;
    bool SetResultAbbreviation(int j, const QString& text) override;
    QString GetResultAbbreviation(int j) const override;
    bool AreTermsAdjustable() const override { return m_displayType == 3 || m_displayType == 14; }
    int GetMaximumTerms() const override { return m_maximumTerms; }
    int GetMinimumTerms() const override { return m_minimumTerms; }
    int GetCountOfTerms() override;
    bool SetCountOfTerms(int count) override;
    bool GetSkipFlaggedSamples() const override;
    void SetSkipFlaggedSamples(bool skip) override;
    QPointF GetLabelAnchor() const override;
    std::pair<double, double> GetLabelAnchorValue() const override;
    bool IsFitRunning() const override;
    void StartFit() override;
    void StopFit() override;
    ZData::IDataBundleCurveFit* GetCurveFitBundle() const override { return m_curveFitBundle; }
    void ApplyParameters() override;
    void Activate() override;
    ZNumberFormatter GetNumberFormatter(int kind) const override;
    void SetNumberFormatter(int kind, const ZNumberFormatter& formatter) override;
    void SetCurveColor(const QColor& color) override;
    QColor GetCurveColor() const override;
    void SetUseRunColor(bool use) override;
    bool GetUseRunColor() const override { return m_useRunColor; }
    void SetLineThickness(int thickness) override;
    int GetLineThickness() const override;
    void Save(QDomElement& element) override;
    void Load(QDomElement& element) override;
    void AddObserver(ICurveFitControlsObserver* observer) override;
    void RemoveObserver(ICurveFitControlsObserver* observer) override;
    void NotifyObservers() override;
    bool WasFitStoppedByUser() const override { return m_fitStatus == 11; }
    bool QueryObservers(int query) override;
    const QList<ICurveFitControlsObserver*>& GetObservers() const { return m_observers; }

    // ---- ZData::IDataBundleOwner ----
    QString GetOwnerDescription() const override { return m_name; }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

protected:
    void moveEvent(QGraphicsSceneMoveEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

    // ---- per display type (ZCurveFitDisplayItemTypes) ----
    void SetCurveFitType(int type);
    void SetTermLimits();
    void SetDefaultParameterValues();
    void FillDefaultParameters(const ZData::IDataCurveFitFunction* function, double value, bool locked);
    void BuildUserParameterDescriptions();
    void UpdateResultValues();
    // The calculator's editing side of the user function; null without one.
    ZCalcParserLib::IUserCurveFitExpressionAccess* GetUserExpressionAccess() const;

private:
    void SubscribeToSourceBundle();
    void UnsubscribeFromSourceBundle();
    void SetSourceSubscribed(bool subscribed);
    void SubscribeToCurveFitBundle();
    void UnsubscribeFromCurveFitBundle();
    void SetCurveFitSubscribed(bool subscribed);
    void OnSourceSelection(ZData::IDataBundle& bundle, ZData::ZSelectionEventArgs& args);
    void OnSourceSelectionUpdated(ZData::IDataBundle& bundle, ZData::ZSelectionUpdatedEventArgs& args);
    void OnSourceDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);
    void OnFitProgress(ZData::IDataBundleCurveFit& bundle, ZData::ZCurveFitBundleProgressEventArgs& args);
    void OnFitDataChanged(ZData::IDataBundle& bundle, ZData::ZBundleDataChangedEventArgs& args);
    void OnCurveFitBundleDeleted(ZData::IDataBundle& bundle, ZData::ZDataBundleDeletedEventArgs& args);
    // The fitted run's new symbol: the curve takes its colour and marks,
    // whatever the use of the run colour says.
    void OnRunSymbolChanged(const ZDataSymbol& symbol);
    // A renamed symbol of the independent column renames the equation's
    // variable.
    void OnIndependentSymbolRenamed();
    void ReleaseCurveFitBundle();
    // The equation and variable symbols: the independent source's symbol, or
    // the defaults.
    void ReadSymbols();
    void FollowDataRendererGeometry();
    void ApplyRunColor();
    bool IndexOf(int i, int& k) const;

    bool m_loading;
    QString m_name;
    QString m_equation;
    QString m_equationCopy;
    QString m_acceptedExpression;
    QVector<CurveFitParameterDescription> m_descriptions;
    QVector<CurveFitResult> m_results;
    QList<ICurveFitControlsObserver*> m_observers;
    IRendererDataBundle* m_sourceBundle;
    QString m_equationSymbol = QStringLiteral("x");
    QString m_variableSymbol = QStringLiteral("x");
    bool m_enabled = true;
    ZCurveFitRenderer* m_curveRenderer = nullptr;
    QVector<ZData::CurveFit::Params> m_parameters;
    std::unique_ptr<ZData::IDataCurveFitFunction> m_fitFunction;
    ZData::IDataUserCurveFitFunction* m_userFunction = nullptr;
    int m_variableIndex = 0;
    int m_displayType;
    ZTwoDimensionDataRender* m_dataRenderer;
    int m_rendererInput;
    ICurveFitDisplayItemOwner* m_owner;
    ZData::IDataBundleCurveFit* m_curveFitBundle = nullptr;
    int m_minimumTerms = 1;
    int m_maximumTerms = 1;
    int m_countOfTerms = 1;
    QVector<ZData::CurveFit::Params> m_defaultParameters;
    bool m_resultsValid = false;
    QVector<ZData::CurveFit::Params> m_fittedParameters;
    int m_fitStatus = FitRunningStatus;
    unsigned m_progress = 0;
    ZNumberFormatter m_resultsFormatter;
    ZNumberFormatter m_errorsFormatter;
    ZNumberFormatter m_regressionFormatter;
    ZNumberFormatter m_rmsFormatter;
    bool m_useRunColor = true;
    bool m_active = false;
    bool m_sourceSubscribed = false;
    // The events the item follows the source bundle through, taken when it
    // subscribed: they belong to the data bundle behind the source, which
    // may outlive the source itself, and are left only while they exist.
    ZData::IDataBundle* m_sourceEvents = nullptr;

    // The collaborators that do the work, each over this object.
    friend class ZCurveFitDisplayItemPersistence;
    friend class ZCurveFitDisplayItemTypes;
    std::unique_ptr<ZCurveFitDisplayItemPersistence> m_persistence;
    std::unique_ptr<ZCurveFitDisplayItemTypes> m_types;
    // The fitted run's symbol and the independent column's names, followed
    // while the source bundle is.
    std::unique_ptr<ZRendererInputFollower> m_runLook;
    std::unique_ptr<ZRendererInputFollower> m_independentNames;
};
