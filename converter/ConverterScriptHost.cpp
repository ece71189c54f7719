/*
 * Wraps the factory's objects for a script engine, turning a nullptr result into a script error
 * that carries the factory's message, read on the same thread.
 */
#include "ConverterScriptHost.h"

#include "ConverterFactory.h"

#include <QJSEngine>

ConverterScriptHost::ConverterScriptHost(QJSEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
}

QJSValue ConverterScriptHost::CreateObject(const QString& progId)
{
    QObject* object = ConverterCreate(progId.toUtf8().constData());
    if (object == nullptr) {
        m_engine->throwError(QString::fromUtf8(ConverterLastError()));
        return QJSValue();
    }
    // Without a parent the object belongs to the engine.
    return m_engine->newQObject(object);
}
