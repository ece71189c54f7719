#pragma once

#include "Foundation/Events/ZMethodIdentity.h"

#include <QString>

class ZEventHandlerHost;

// What every delegate has in common: the receiver it calls, the identity of
// the member function, and a display name. Two delegates with the same
// receiver and member function are the same target, whatever their names.
class ZDelegateBase
{
public:
    ZDelegateBase(ZEventHandlerHost* host, const ZMethodIdentity& method, const QString& name);
    virtual ~ZDelegateBase();

    // A new delegate of the same class, receiver, member function and name.
    virtual ZDelegateBase* Clone() const = 0;

    bool IsSameTarget(const ZDelegateBase& other) const
    {
        return m_host == other.m_host && m_method == other.m_method;
    }
    ZEventHandlerHost* GetHost() const { return m_host; }
    const ZMethodIdentity& GetMethod() const { return m_method; }
    const QString& GetName() const { return m_name; }

    // The name every delegate gets when none is given.
    static QString DefaultName();

protected:
    ZDelegateBase(const ZDelegateBase&) = default;
    ZDelegateBase& operator=(const ZDelegateBase&) = delete;

private:
    ZEventHandlerHost* m_host;
    ZMethodIdentity m_method;
    QString m_name;
};
