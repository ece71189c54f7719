/*
 * Carries an interface with its subtype before and after a change, so a handler can compare the
 * two without having kept the old one.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

class IInterface;

// An interface changed its subtype.
class InterfaceSubtypeChangedEventArgs : public ZEventArgs
{
public:
    InterfaceSubtypeChangedEventArgs(IInterface* hardwareInterface, int oldSubtype, int newSubtype)
        : m_hardwareInterface(hardwareInterface), m_oldSubtype(oldSubtype), m_newSubtype(newSubtype)
    {
    }

    IInterface* GetInterface() const { return m_hardwareInterface; }
    int GetOldSubtype() const { return m_oldSubtype; }
    int GetNewSubtype() const { return m_newSubtype; }

private:
    // Not owned: nothing here deletes it, so it must outlive the handlers' use.
    IInterface* m_hardwareInterface;
    int m_oldSubtype;
    int m_newSubtype;
};

} // namespace Zuzer
