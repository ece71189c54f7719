/*
 * Waits for a position sensor to deliver latitude and longitude, asks the magnetic model for the
 * declination there, and writes it to the compass sensor on the same interface. CheckPosition runs
 * at each connection poll while the owner's pending flag is set. The flag is passed by reference,
 * so clearing it here ends the checks until a new connection sets it again.
 */
#include "Interfaces/BLEDeclination.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaSensor.h"
#include "Interfaces/BLEInterface.h"
#include "Interfaces/MagneticModel/MagneticModel.h"

#include <QDate>
#include <QDebug>
#include <QFile>

#include <cmath>

namespace {

constexpr int kLatitudeId = 5;
constexpr int kLongitudeId = 6;
constexpr int kAltitudeId = 7;
// Compared with a measurement's key, whereas the three numbers above are compared with its ID.
constexpr int kDeclinationKey = 2;

// The measurement's value once a sample gave it one.
bool DeclinationInput(const NorvaMeasurement* measurement, double& value)
{
    // A null measurement, a missing macro, no sample yet or a value that is not finite all count
    // as no input and leave value untouched.
    const NorvaMeasurementMacro* macro = measurement ? measurement->GetMacro() : nullptr;
    if (!macro || !macro->HasValue() || !std::isfinite(macro->GetY()))
        return false;
    value = macro->GetY();
    return true;
}

} // namespace

MAG_DeclinationResult BLEDeclination::InstalledModel(double longitude, double latitude, double heightKm)
{
    const QString path = GetCommonResourcePath() + QStringLiteral("/WorldMagneticModel/") + QStringLiteral("WMM.COF");
    const QDate today = QDate::currentDate();
    return MAG_DeclinationAt(QFile::encodeName(path).constData(), longitude, latitude, heightKm, today.year(),
                             today.month(), today.day(), MAG_InstalledGeoidHeights());
}

bool BLEDeclination::CheckPosition(bool& pending)
{
    bool anyPositionSensor = false;
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaSensor* sensor = m_owner.GetChannel(i)->GetNorvaSensor();
        if (!sensor || sensor->GetSensorId() != kPositionSensor)
            continue;
        anyPositionSensor = true;
        // A position on the equator or the prime meridian is a position:
        // what counts is that the sensor gave a value.
        bool hasLatitude = false;
        bool hasLongitude = false;
        double latitude = 0.0;
        double longitude = 0.0;
        // Altitude is optional: without a reading the model is asked for height 0.
        double altitude = 0.0;
        for (NorvaMeasurement* measurement : sensor->GetVisibleMeasurements()) {
            double value = 0.0;
            if (!DeclinationInput(measurement, value))
                continue;
            if (measurement->GetID() == kLatitudeId) {
                latitude = value;
                hasLatitude = true;
            } else if (measurement->GetID() == kLongitudeId) {
                longitude = value;
                hasLongitude = true;
            } else if (measurement->GetID() == kAltitudeId) {
                // The model takes kilometres, so a reading of 1500 becomes 1.5.
                altitude = value / 1000.0;
            }
        }
        // Testing pending again keeps a second position sensor from repeating the calculation in
        // the same pass.
        if (hasLatitude && hasLongitude && pending)
            HandleMagneticDeclination(longitude, latitude, altitude, pending);
    }
    if (!anyPositionSensor)
        pending = false;
    return anyPositionSensor;
}

void BLEDeclination::HandleMagneticDeclination(double longitude, double latitude, double heightKm, bool& pending)
{
    // Cleared before the model runs, so a missing coefficient file is reported once and not at
    // every poll.
    pending = false;
    const MAG_DeclinationResult result =
        m_model ? m_model(longitude, latitude, heightKm) : InstalledModel(longitude, latitude, heightKm);
    if (!result.fileLoaded) {
        qDebug("WMM.COF not found.  Magnetic Declenation can not be found.");
        return;
    }
    if (!result.modelAllocated) {
        qDebug("Magnetic model not loaded or timed magnetic model can't allocate memory.");
        return;
    }
    for (int i = 0; i < m_owner.GetChannelCount(); ++i) {
        NorvaSensor* sensor = m_owner.GetChannel(i)->GetNorvaSensor();
        if (!sensor || sensor->GetSensorId() != kCompassSensor)
            continue;
        if (NorvaMeasurement* declination = sensor->FindMeasurementByKey(kDeclinationKey))
            declination->SetValue(result.declination);
        // The search ends at the first compass sensor, even if it has no measurement under that
        // key.
        return;
    }
}
