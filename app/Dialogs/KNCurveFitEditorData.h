#pragma once

#include "Render/Contracts/ICurveFitControlsObserver.h"

#include <QObject>
#include <QString>
#include <QStringList>

class ICurveFitControls;

// What the curve-fit editor shows and changes of one fit: its name and
// equation, the status of the fit, each parameter's initial value, lock and
// fitted value with its uncertainty, the result statistics, the term count of
// the fits that have one, the formula of a user-defined fit and whether the
// label is shown. Changes go to the fit at once; Fit starts the fit again
// from the initial values. The object hears of the fit's new results and
// forgets a fit that goes. The QML binds to Revision so that every row reads
// again after a change. GUI thread.
class KNCurveFitEditorData : public QObject, public ICurveFitControlsObserver
{
    Q_OBJECT
    Q_PROPERTY(int Revision READ GetRevision NOTIFY Changed)
    Q_PROPERTY(bool HasFit READ HasFit NOTIFY Changed)
    Q_PROPERTY(QString Name READ GetName NOTIFY Changed)
    Q_PROPERTY(QString Equation READ GetEquation NOTIFY Changed)
    Q_PROPERTY(QString Status READ GetStatus NOTIFY Changed)
    Q_PROPERTY(bool Running READ IsRunning NOTIFY Changed)
    Q_PROPERTY(int ParameterCount READ GetParameterCount NOTIFY Changed)
    Q_PROPERTY(QStringList Results READ GetResults NOTIFY Changed)
    Q_PROPERTY(bool TermsAdjustable READ AreTermsAdjustable NOTIFY Changed)
    Q_PROPERTY(int CountOfTerms READ GetCountOfTerms NOTIFY Changed)
    Q_PROPERTY(int MinimumTerms READ GetMinimumTerms NOTIFY Changed)
    Q_PROPERTY(int MaximumTerms READ GetMaximumTerms NOTIFY Changed)
    Q_PROPERTY(bool UserDefined READ IsUserDefined NOTIFY Changed)
    Q_PROPERTY(bool LabelShown READ IsLabelShown NOTIFY Changed)

public:
    KNCurveFitEditorData(ICurveFitControls* controls, QObject* parent);
    ~KNCurveFitEditorData() override;
    KNCurveFitEditorData(const KNCurveFitEditorData&) = delete;
    KNCurveFitEditorData& operator=(const KNCurveFitEditorData&) = delete;

    // The display type of a user-defined fit, whose formula is edited.
    static constexpr int UserDefinedType = 16;

    int GetRevision() const { return m_revision; }
    // False once the fit has gone; every command then does nothing.
    bool HasFit() const { return m_controls != nullptr; }
    QString GetName() const;
    QString GetEquation() const;
    QString GetStatus() const;
    bool IsRunning() const;
    int GetParameterCount() const;
    // "<name> (<abbreviation>) = <value>" per valid result, in the fit's
    // number formats.
    QStringList GetResults() const;
    bool AreTermsAdjustable() const;
    int GetCountOfTerms() const;
    int GetMinimumTerms() const;
    int GetMaximumTerms() const;
    bool IsUserDefined() const;
    bool IsLabelShown() const;

    // Row i of the parameter table; empty texts and false for a row that
    // does not exist.
    Q_INVOKABLE QString GetAbbreviation(int i) const;
    Q_INVOKABLE QString GetParameterName(int i) const;
    // The initial value as typed numbers are read back (shortest text that
    // reads as the same double, in the user's decimal convention).
    Q_INVOKABLE QString GetInitialValue(int i) const;
    Q_INVOKABLE bool IsLocked(int i) const;
    // The fitted value and its uncertainty in the fit's number formats; empty
    // while no result is there.
    Q_INVOKABLE QString GetFittedValue(int i) const;
    Q_INVOKABLE QString GetUncertainty(int i) const;

    // A finite number, in the user's or the C convention, becomes the row's
    // initial value; anything else is refused (false) and changes nothing.
    Q_INVOKABLE bool SetInitialValue(int i, const QString& text);
    // A locked parameter keeps its initial value through the fit.
    Q_INVOKABLE void SetLocked(int i, bool locked);
    // Within the fit's limits, for the fits that have terms; false otherwise.
    Q_INVOKABLE bool SetCountOfTerms(int count);
    // The formula of a user-defined fit, fitted at once when the calculator
    // accepts it; false (the fit unchanged) when it does not or the fit is
    // not user-defined.
    Q_INVOKABLE bool SetUserExpression(const QString& text);
    Q_INVOKABLE void SetLabelShown(bool shown);
    // Back to the fit's default initial values and locks.
    Q_INVOKABLE void ResetParameters();
    // Fits again from the initial values and locks.
    Q_INVOKABLE void Fit();

    // ICurveFitControlsObserver
    void OnCurveFitChanged() override { Refresh(); }
    void OnCurveFitControlsDestroyed() override;
    void OnCurveFitSymbolsChanged() override { Refresh(); }
    bool IsCurveFitQueryTrue(int) override { return false; }

signals:
    void Changed();

private:
    void Refresh();
    bool IsRow(int i) const;

    ICurveFitControls* m_controls;
    int m_revision = 0;
};
