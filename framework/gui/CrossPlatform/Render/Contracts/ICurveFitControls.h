#pragma once

#include "Foundation/Events/ZEvent.h"
#include "Foundation/Numbers/ZNumberFormatter.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <utility>

class ICurveFitControlsObserver;
class QDomElement;
class ZCurveFitNumberFormatterChangedEventArgs;
class ZCurveFitStartedEventArgs;

namespace ZData {
class IDataBundleCurveFit;
}

// Everything a panel or dialog needs to show and edit one curve fit: its
// type, texts, parameters (reached through their descriptions i, in display
// order), results (j), status, appearance and persistence. An index out of
// range gives "Invalid Parameter Index", 0 or false and changes nothing.
// GUI thread only.
class ICurveFitControls
{
public:
    virtual ~ICurveFitControls() = default;

    ZEvent<ICurveFitControls&, ZCurveFitNumberFormatterChangedEventArgs&> NumberFormatterChanged;
    ZEvent<ICurveFitControls&, ZCurveFitStartedEventArgs&> CurveFitStarted;

    virtual int GetCurveFitType() const = 0;
    virtual QString GetCurveFitName() const = 0;
    virtual QString GetEquation() const = 0;
    // User-defined fits: parses the expression; false when it is refused.
    virtual bool SetUserExpression(const QString& text, bool refit) = 0;
    virtual int GetUserExpressionStatus() const = 0;

    virtual int GetParameterCount() const = 0;
    virtual QString GetParameterName(int i) const = 0;
    virtual QString GetParameterAbbreviation(int i) const = 0;
    virtual bool SetParameterAbbreviation(int i, const QString& text) = 0;
    virtual double GetParameterFitValue(int i) const = 0;
    virtual double GetParameterUncertainty(int i) const = 0;
    virtual bool IsParameterValid(int i) const = 0;
    virtual double GetParameterInitialValue(int i) const = 0;
    virtual void SetParameterInitialValue(int i, double value) = 0;
    virtual bool IsParameterLocked(int i) const = 0;
    virtual void SetParameterLocked(int i, bool locked) = 0;
    virtual void SetParameterEstimateInitialGuess(int i, bool estimate) = 0;
    virtual bool GetParameterEstimateInitialGuess(int i) const = 0;
    virtual void ResetParameters() = 0;

    virtual bool IsFitSuccessful() const = 0;
    virtual QString GetFitStatusText() const = 0;
    virtual int GetFitProgress() const = 0;
    virtual int GetResultCount() const = 0;
    virtual double GetResultValue(int j) const = 0;
    virtual bool IsResultValid(int j) const = 0;
    virtual bool SetResultName(int j, const QString& text) = 0;
    virtual QString GetResultName(int j) const = 0;
    virtual bool SetResultAbbreviation(int j, const QString& text) = 0;
    virtual QString GetResultAbbreviation(int j) const = 0;

    virtual bool AreTermsAdjustable() const = 0;
    virtual int GetMaximumTerms() const = 0;
    virtual int GetMinimumTerms() const = 0;
    virtual int GetCountOfTerms() = 0;
    virtual bool SetCountOfTerms(int count) = 0;
    virtual bool GetSkipFlaggedSamples() const = 0;
    virtual void SetSkipFlaggedSamples(bool skip) = 0;

    // Where a label of the fit belongs, in pixels.
    virtual QPointF GetLabelAnchor() const = 0;
    // The same in axis units.
    virtual std::pair<double, double> GetLabelAnchorValue() const = 0;
    virtual bool IsFitRunning() const = 0;
    virtual void StartFit() = 0;
    virtual void StopFit() = 0;
    virtual ZData::IDataBundleCurveFit* GetCurveFitBundle() const = 0;
    // Hands the parameters to the fit without starting it.
    virtual void ApplyParameters() = 0;
    virtual void Activate() = 0;

    // Kinds: 0 results, 1 errors, 2 regression, 3 RMS.
    virtual ZNumberFormatter GetNumberFormatter(int kind) const = 0;
    virtual void SetNumberFormatter(int kind, const ZNumberFormatter& formatter) = 0;
    virtual void SetCurveColor(const QColor& color) = 0;
    virtual QColor GetCurveColor() const = 0;
    virtual void SetUseRunColor(bool use) = 0;
    virtual bool GetUseRunColor() const = 0;
    virtual void SetLineThickness(int thickness) = 0;
    virtual int GetLineThickness() const = 0;

    // How the fit is presented is the concrete display's: its label's text,
    // whether the label shows, where it sits relative to its anchor, and an
    // editor of the fit.
    virtual QString GetLabelText() const = 0;
    virtual bool IsLabelShown() const = 0;
    virtual void SetLabelShown(bool shown) = 0;
    virtual QPointF GetLabelOffset() const = 0;
    virtual void SetLabelOffset(const QPointF& offset) = 0;
    virtual void ShowEditor() = 0;

    virtual void Save(QDomElement& element) = 0;
    virtual void Load(QDomElement& element) = 0;
    virtual void AddObserver(ICurveFitControlsObserver* observer) = 0;
    virtual void RemoveObserver(ICurveFitControlsObserver* observer) = 0;
    virtual void NotifyObservers() = 0;
    virtual bool WasFitStoppedByUser() const = 0;
    virtual bool QueryObservers(int query) = 0;
};
