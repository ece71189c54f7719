#pragma once

// The text environment of the running program: units and runs from the data
// repository's sources, the localised unit names of the hardware resources,
// the number format of a result's source, the calculator localisation's
// operator names, the calculation manager's registered texts and the writing
// direction of the current language. GUI thread.

#include "Calculator/Texts/ICalcTextEnvironment.h"

#include <QMap>

class ZCalcLocalization;

class ZCalcTextEnvironment : public ICalcTextEnvironment
{
public:
    // Neither is owned; both may be null.
    explicit ZCalcTextEnvironment(const ZCalcLocalization* localization = nullptr,
                                  const QMap<int, QString>* managerTexts = nullptr);

    QString GetUnitText(const CalcSymbol& symbol, qint32 unitCode) override;
    QString GetRunText(const CalcSymbol& symbol, qint32 group, qint32 number) override;
    QString GetManagerText(int key) override;
    bool FormatResult(const QUuid& euid, double value, QString& text) override;
    QByteArray GetOperatorName(qint32 functionId) override;
    bool IsRightToLeft() override;

private:
    const ZCalcLocalization* m_localization;
    const QMap<int, QString>* m_managerTexts;
};
