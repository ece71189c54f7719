/*
 * Answers pairing questions from the one PIN held since construction, while the display,
 * confirmation, authorization and cancel calls have empty bodies and so simply return.
 */
#include "Transports/BlueZPinAgent.h"

BlueZPinAgent::BlueZPinAgent(const QString& pin) : m_pin(pin) {}

QString BlueZPinAgent::RequestPinCode(const QDBusObjectPath&)
{
    return m_pin;
}

uint BlueZPinAgent::RequestPasskey(const QDBusObjectPath&)
{
    // A PIN that is not a plain decimal number gives 0; leading zeros vanish, so "0042" gives 42.
    return m_pin.toUInt();
}

void BlueZPinAgent::DisplayPinCode(const QDBusObjectPath&, const QString&) {}

void BlueZPinAgent::DisplayPasskey(const QDBusObjectPath&, uint, ushort) {}

// Returning without an error accepts.
void BlueZPinAgent::RequestConfirmation(const QDBusObjectPath&, uint) {}

void BlueZPinAgent::RequestAuthorization(const QDBusObjectPath&) {}

void BlueZPinAgent::AuthorizeService(const QDBusObjectPath&, const QString&) {}

void BlueZPinAgent::Cancel() {}

void BlueZPinAgent::Release() {}
