#pragma once

// The text environment of the calculator's writers as plain tables: unit names
// by code, run names by data group and number, registered texts, result
// formats by EUID, localised operator names and a writing-direction switch.

#include "Calculator/Texts/ICalcTextEnvironment.h"
#include "Calculator/Tree/CalcSymbol.h"

#include <QHash>
#include <QPair>

class FakeCalcTextEnvironment : public ICalcTextEnvironment
{
public:
    QString GetUnitText(const CalcSymbol& symbol, qint32 unitCode) override
    {
        Q_UNUSED(symbol);
        return units.value(unitCode);
    }
    QString GetRunText(const CalcSymbol& symbol, qint32 group, qint32 number) override
    {
        Q_UNUSED(symbol);
        return runs.value(qMakePair(group, number));
    }
    QString GetManagerText(int key) override { return texts.value(key); }
    bool FormatResult(const QUuid& euid, double value, QString& text) override
    {
        if (!formats.contains(euid))
            return false;
        text = QString::number(value, 'f', formats.value(euid));
        return true;
    }
    QByteArray GetOperatorName(qint32 functionId) override { return operators.value(functionId); }
    bool IsRightToLeft() override { return rightToLeft; }

    QHash<qint32, QString> units;
    QHash<QPair<qint32, qint32>, QString> runs;
    QHash<int, QString> texts;
    QHash<QUuid, int> formats; // fixed decimals
    QHash<qint32, QByteArray> operators;
    bool rightToLeft = false;
};
