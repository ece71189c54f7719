#pragma once

// A calculation extension: a provider of further calculator functions and of
// answers about data sources the calculator itself does not know. The
// calculation manager registers its functions with the parser and asks the
// extensions in registration order. GUI thread.

#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

struct CalcExtensionFunction
{
    QString name;
    qint32 functionId = 0;
    quint16 languageId = 0;
};

class ICalculationExtension
{
public:
    virtual ~ICalculationExtension() = default;
    // The functions it provides; false when it has none.
    virtual bool ListFunctions(QList<CalcExtensionFunction>& functions) const = 0;
    // The type, data-set count and run tracking of a source it knows.
    virtual bool DescribeSource(const QUuid& source, qint32& type, qint32& dataSetCount,
                                bool& tracksRuns) const = 0;
    // Whether it holds the source.
    virtual bool IsSourceHeld(const QUuid& source) const = 0;
};
