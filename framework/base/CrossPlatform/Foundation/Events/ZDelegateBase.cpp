/*
 * Fixes a delegate's receiver, method identity and name at construction; the default name is built
 * on first use.
 */
#include "Foundation/Events/ZDelegateBase.h"

ZDelegateBase::ZDelegateBase(ZEventHandlerHost* host, const ZMethodIdentity& method, const QString& name)
    : m_host(host), m_method(method), m_name(name)
{
}

ZDelegateBase::~ZDelegateBase() = default;

QString ZDelegateBase::DefaultName()
{
    static const QString name = QStringLiteral("Unnamed event");
    return name;
}
