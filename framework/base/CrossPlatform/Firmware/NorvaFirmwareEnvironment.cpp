/*
 * Supplies folders, strings, time, pauses and keyboard state to the firmware code. FromResources
 * fills the replaceable members with the program's own services, and the other methods call those
 * members, falling back to a default when one is unset.
 */
#include "Firmware/NorvaFirmwareEnvironment.h"

#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Timers/SleepMilliseconds.h"
#include "Platform/ZKeyboardState.h"
#include "Platform/ZMonotonicClock.h"

#include <Qt>
#include "Transports/UsbTransportConfig.h"

NorvaFirmwareEnvironment NorvaFirmwareEnvironment::FromResources()
{
    // Static because the returned environment holds only a pointer to it and outlives this call.
    static ZKeyboardState keyboard;
    NorvaFirmwareEnvironment environment;
    if (ZHWResourceInfo* resources = ZHWResourceInfo::Instance()) {
        environment.firmwareDir = resources->GetFirmwareDir();
        environment.datasheetDir = resources->GetSensorDataSheetPath();
    }
    environment.interfaceString = [](const QString& key) {
        // Looked up on each call, so strings follow the current instance; without one the key
        // itself is returned.
        ZHWResourceInfo* resources = ZHWResourceInfo::Instance();
        return resources ? resources->GetInterfaceString(key) : key;
    };
    environment.languageAbbreviation = [] { return ZLocaleSettings::GetInstance().GetLanguageAbbreviation(); };
    environment.sleep = [](int milliseconds) { SleepMilliseconds(milliseconds); };
    environment.clock = &ZMonotonicClock::Instance();
    environment.keyboard = &keyboard;
    environment.makerVendorId = UsbTransportConfig::GetMakerVendorId();
    return environment;
}

QString NorvaFirmwareEnvironment::InterfaceString(const QString& key) const
{
    return interfaceString ? interfaceString(key) : key;
}

QString NorvaFirmwareEnvironment::LanguageAbbreviation() const
{
    return languageAbbreviation ? languageAbbreviation() : QStringLiteral("enu");
}

void NorvaFirmwareEnvironment::Sleep(int milliseconds) const
{
    if (sleep)
        sleep(milliseconds);
    else
        SleepMilliseconds(milliseconds);
}

qint64 NorvaFirmwareEnvironment::NowMs() const
{
    const IMonotonicClock& source = clock ? *clock : ZMonotonicClock::Instance();
    const qint64 frequency = source.GetFrequency();
    // Counter ticks are divided by ticks per millisecond: at 1,000,000 ticks a second, 5,000,000
    // ticks give 5000. The inner test prevents division by zero when the frequency is below 1000.
    return frequency > 0 ? source.GetCounter() / (frequency / 1000 > 0 ? frequency / 1000 : 1) : 0;
}

bool NorvaFirmwareEnvironment::IsForceUpgradeHeld() const
{
    return keyboard && keyboard->IsControlDown() &&
           (keyboard->IsKeyDown(Qt::Key_F6) || keyboard->IsKeyDown(Qt::Key_U));
}
