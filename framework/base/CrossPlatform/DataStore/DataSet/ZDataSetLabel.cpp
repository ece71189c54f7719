#include "DataStore/DataSet/ZDataSetLabel.h"

#include "DataStore/DataSet/ZDataSetOwnerLink.h"
#include "DataStore/DataSet/ZDataSetRunParameters.h"
#include "Foundation/Process/ZDataSymbol.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The calibration-run name pattern, read from reader threads too.
QMutex g_calibrationRunPatternMutex;
QString& CalibrationRunPattern()
{
    static QString text = QStringLiteral("!CalibrationRun!");
    return text;
}

} // namespace

ZDataSetLabel::ZDataSetLabel() = default;
ZDataSetLabel::~ZDataSetLabel() = default;

QString ZDataSetLabel::GetName(int32_t group, uint32_t groupNumber) const
{
    if (group == RunGroup)
        return ZDataSetRunParameters::GetRunName(groupNumber);
    if (group == CalibrationRunGroup) {
        // Only the first "%1" stands for the group number; QString::arg would
        // also take other placeholders and any '%' in a translated text.
        QString name = GetCalibrationRunName();
        const int at = name.indexOf(QLatin1String("%1"));
        if (at >= 0)
            name.replace(at, 2, QString::number(groupNumber));
        return name;
    }
    return m_name;
}

bool ZDataSetLabel::SetName(int32_t group, uint32_t groupNumber, const QString& name)
{
    if (group == RunGroup && ZDataSetRunParameters::SetRunName(groupNumber, name))
        return false;
    if (name == m_name)
        return false;
    m_name = name;
    return true;
}

ZDataSymbol* ZDataSetLabel::GetSymbol(const ZDataSetOwnerLink& owner)
{
    if (!m_symbol) {
        // Shape and colour advance the process-wide default sequence separately.
        // The owner's preferred colour leaves the default colour sequence where it is.
        m_symbol = std::make_unique<ZDataSymbol>(NextDefaultDataShape());
        quint32 color = 0;
        m_symbol->SetColor(owner.GetPreferredColor(color) ? color : NextDefaultDataColor());
    }
    return m_symbol.get();
}

bool ZDataSetLabel::SetSymbol(const ZDataSymbol& symbol)
{
    if (m_symbol && *m_symbol == symbol)
        return false;
    if (!m_symbol)
        m_symbol = std::make_unique<ZDataSymbol>(symbol);
    else
        *m_symbol = symbol;
    return true;
}

void ZDataSetLabel::SetCalibrationRunName(const QString& text)
{
    QMutexLocker locker(&g_calibrationRunPatternMutex);
    CalibrationRunPattern() = text;
}

QString ZDataSetLabel::GetCalibrationRunName()
{
    QMutexLocker locker(&g_calibrationRunPatternMutex);
    return CalibrationRunPattern();
}
