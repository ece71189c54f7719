#pragma once

// What the expression text writers ask of the rest of the system: unit and run
// names of data columns, the calculation manager's registered texts, the
// number format of a result's data source, the localised operator names and
// the writing direction of the user interface language. Every query answers
// an empty text or false when it has nothing to say.

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtGlobal>

struct CalcSymbol;

class ICalcTextEnvironment
{
public:
    virtual ~ICalcTextEnvironment() = default;

    // The name of the unit code among the units of the symbol's data source;
    // without that source the unit's localised name.
    virtual QString GetUnitText(const CalcSymbol& symbol, qint32 unitCode) = 0;
    // The name of the data set that the symbol's measurement holds for the
    // data group and its number.
    virtual QString GetRunText(const CalcSymbol& symbol, qint32 group, qint32 number) = 0;
    // The calculation manager's text of the key: 0 is written for a value that
    // is not a number, 1 is added to column references that name no run.
    virtual QString GetManagerText(int key) = 0;
    // The value in the number format of the data source of the EUID.
    virtual bool FormatResult(const QUuid& euid, double value, QString& text) = 0;
    // The localised name of an operator or function id; empty: the table's.
    virtual QByteArray GetOperatorName(qint32 functionId) = 0;
    virtual bool IsRightToLeft() = 0;
};
