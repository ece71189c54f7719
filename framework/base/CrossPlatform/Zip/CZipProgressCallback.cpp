/*
 * Gathers progress amounts and passes them on in groups, so that a frequent caller does not reach
 * the callback with every report. An operation ends with AdvanceLast, or an unfinished group is
 * never reported.
 */
#include "Zip/CZipProgressCallback.h"

constexpr int CZipProgressCallback::kTypes[17];

void CZipProgressCallback::Init(const QString& entryName, const QString& archivePath)
{
    m_entryName = entryName;
    m_archivePath = archivePath;
    m_counter = 1;
    m_accumulated = 0;
    m_total = 0;
}

void CZipProgressCallback::SetTotal(quint64 total)
{
    m_total = total;
}

bool CZipProgressCallback::Advance(quint64 processed)
{
    if (processed == 0)
        return true;
    if (m_step <= 1)
        return Callback(processed);
    m_accumulated += processed;
    // The counter starts at 1: with step 3, reports of 10, 10 and 10 give one call with 30.
    if (m_counter < m_step) {
        ++m_counter;
        return true;
    }
    const quint64 amount = m_accumulated;
    m_counter = 1;
    m_accumulated = 0;
    return Callback(amount);
}

bool CZipProgressCallback::AdvanceLast(quint64 processed)
{
    const quint64 amount = m_accumulated + processed;
    m_counter = 1;
    m_accumulated = 0;
    if (amount == 0)
        return true;
    return Callback(amount);
}
