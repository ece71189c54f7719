/*
 * Stands between the curve-fit editor's QML and one fit: reads go straight to the fit's controls,
 * and nothing is cached here but the revision count. A command checks that the fit is there,
 * passes the change on and calls Refresh, which makes the QML read again. The fit's own
 * notifications end in the same Refresh. Once the fit is destroyed the pointer is null, and reads
 * give empty texts, zero or false.
 */
#include "Dialogs/KNCurveFitEditorData.h"

#include "Render/Contracts/ICurveFitControls.h"
#include "Render/CurveFits/ZCurveFitValueTexts.h"

#include <QLocale>

#include <cmath>

KNCurveFitEditorData::KNCurveFitEditorData(ICurveFitControls* controls, QObject* parent)
    : QObject(parent), m_controls(controls)
{
    // A null fit is allowed: the object then behaves as if its fit had already gone.
    if (m_controls)
        m_controls->AddObserver(this);
}

KNCurveFitEditorData::~KNCurveFitEditorData()
{
    if (m_controls)
        m_controls->RemoveObserver(this);
}

void KNCurveFitEditorData::OnCurveFitControlsDestroyed()
{
    // Cleared before Refresh, because listeners to Changed read HasFit at once. It also keeps the
    // destructor from calling RemoveObserver on a destroyed fit.
    m_controls = nullptr;
    Refresh();
}

void KNCurveFitEditorData::Refresh()
{
    // Counted up before the signal, so that a binding woken by Changed sees a new Revision.
    ++m_revision;
    emit Changed();
}

bool KNCurveFitEditorData::IsRow(int i) const
{
    // The order matters: the pointer and the range are checked before the fit is asked about
    // parameter i. With three parameters, rows 0 to 2 can pass, and -1 and 3 are refused.
    return m_controls && i >= 0 && i < m_controls->GetParameterCount() && m_controls->IsParameterValid(i);
}

QString KNCurveFitEditorData::GetName() const
{
    return m_controls ? m_controls->GetCurveFitName().trimmed() : QString();
}

QString KNCurveFitEditorData::GetEquation() const
{
    return m_controls ? m_controls->GetEquation() : QString();
}

QString KNCurveFitEditorData::GetStatus() const
{
    return m_controls ? m_controls->GetFitStatusText() : QString();
}

bool KNCurveFitEditorData::IsRunning() const
{
    return m_controls && m_controls->IsFitRunning();
}

int KNCurveFitEditorData::GetParameterCount() const
{
    return m_controls ? ZCurveFitValueTexts::ParameterRows(*m_controls) : 0;
}

QStringList KNCurveFitEditorData::GetResults() const
{
    QStringList lines;
    if (!m_controls)
        return lines;
    for (int j = 0; j < m_controls->GetResultCount(); ++j) {
        if (!m_controls->IsResultValid(j))
            continue;
        // One arg call with all three texts fills the places in a single pass, so a "%3" inside a
        // name is not taken for a place.
        lines << QStringLiteral("%1 (%2) = %3")
                     .arg(m_controls->GetResultName(j), m_controls->GetResultAbbreviation(j),
                          ZCurveFitValueTexts::ResultValue(*m_controls, j));
    }
    return lines;
}

bool KNCurveFitEditorData::AreTermsAdjustable() const
{
    return m_controls && m_controls->AreTermsAdjustable();
}

int KNCurveFitEditorData::GetCountOfTerms() const
{
    return m_controls ? m_controls->GetCountOfTerms() : 0;
}

int KNCurveFitEditorData::GetMinimumTerms() const
{
    return m_controls ? m_controls->GetMinimumTerms() : 0;
}

int KNCurveFitEditorData::GetMaximumTerms() const
{
    return m_controls ? m_controls->GetMaximumTerms() : 0;
}

bool KNCurveFitEditorData::IsUserDefined() const
{
    return m_controls && m_controls->GetCurveFitType() == UserDefinedType;
}

bool KNCurveFitEditorData::IsLabelShown() const
{
    return m_controls && m_controls->IsLabelShown();
}

QString KNCurveFitEditorData::GetAbbreviation(int i) const
{
    return IsRow(i) ? m_controls->GetParameterAbbreviation(i) : QString();
}

QString KNCurveFitEditorData::GetParameterName(int i) const
{
    return IsRow(i) ? m_controls->GetParameterName(i) : QString();
}

QString KNCurveFitEditorData::GetInitialValue(int i) const
{
    if (!IsRow(i))
        return QString();
    // The same default locale is tried first in SetInitialValue, so a value shown here reads back
    // as the same double.
    return QLocale().toString(m_controls->GetParameterInitialValue(i), 'g', QLocale::FloatingPointShortest);
}

bool KNCurveFitEditorData::IsLocked(int i) const
{
    return IsRow(i) && m_controls->IsParameterLocked(i);
}

QString KNCurveFitEditorData::GetFittedValue(int i) const
{
    return IsRow(i) ? ZCurveFitValueTexts::FittedValue(*m_controls, i) : QString();
}

QString KNCurveFitEditorData::GetUncertainty(int i) const
{
    // A locked parameter is not fitted: it has no uncertainty to show.
    return IsRow(i) ? ZCurveFitValueTexts::Uncertainty(*m_controls, i) : QString();
}

bool KNCurveFitEditorData::SetInitialValue(int i, const QString& text)
{
    if (!IsRow(i))
        return false;
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    // The C convention is tried only when the user's fails. In a German locale "2,5" is read at
    // the first attempt and "2.5" at the second, but "1.234" already succeeds as 1234.
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // Text such as "inf" or "nan" can convert successfully, so success alone is not enough.
    if (!ok || !std::isfinite(value))
        return false;
    m_controls->SetParameterInitialValue(i, value);
    Refresh();
    return true;
}

void KNCurveFitEditorData::SetLocked(int i, bool locked)
{
    // Setting the state the row already has raises no Changed.
    if (!IsRow(i) || m_controls->IsParameterLocked(i) == locked)
        return;
    m_controls->SetParameterLocked(i, locked);
    Refresh();
}

bool KNCurveFitEditorData::SetCountOfTerms(int count)
{
    // Asking for the present count also returns false: the result means "changed", not "valid".
    if (!m_controls || !m_controls->AreTermsAdjustable() || count == m_controls->GetCountOfTerms())
        return false;
    const bool changed = m_controls->SetCountOfTerms(count);
    if (changed)
        Refresh();
    return changed;
}

bool KNCurveFitEditorData::SetUserExpression(const QString& text)
{
    if (!IsUserDefined())
        return false;
    const bool accepted = m_controls->SetUserExpression(text.trimmed(), true);
    // Refreshes after a refusal too, so the QML reads again what the fit then holds.
    Refresh();
    return accepted;
}

void KNCurveFitEditorData::SetLabelShown(bool shown)
{
    if (!m_controls || m_controls->IsLabelShown() == shown)
        return;
    m_controls->SetLabelShown(shown);
    Refresh();
}

void KNCurveFitEditorData::ResetParameters()
{
    if (!m_controls)
        return;
    m_controls->ResetParameters();
    Refresh();
}

void KNCurveFitEditorData::Fit()
{
    if (!m_controls)
        return;
    // Applied before the start, so that the fit begins from the parameters set in the editor.
    m_controls->ApplyParameters();
    m_controls->StartFit();
    Refresh();
}
