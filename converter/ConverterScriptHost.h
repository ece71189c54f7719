#pragma once

#include <QJSValue>
#include <QObject>

class QJSEngine;

// What a script client creates converter objects through:
// `host.CreateObject("Tarnel.converter")`. The object belongs to the script
// engine, which releases it (ending its session) when the script drops it;
// a name the factory does not know, or a converter that cannot be reached,
// is a script error.
class ConverterScriptHost : public QObject
{
    Q_OBJECT

public:
    explicit ConverterScriptHost(QJSEngine* engine, QObject* parent = nullptr);

    Q_INVOKABLE QJSValue CreateObject(const QString& progId);

private:
    QJSEngine* m_engine;
};
