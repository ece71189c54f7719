#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVector>
#include <vector>

namespace Zuzer {

class IInterface;
class IMeasurement;

// What giving an optical dissolved-oxygen sensor its cap coefficients came to.
enum ODOCapCoeffErrorCode
{
    ODOCapSuccess = 0,
    // No interface to reach the sensor, or sending failed.
    ODOCapNoInterface = -1,
    ODOCapNotODOSensor = -2,
    ODOCapBadHexDigit = -3,
    ODOCapWrongSize = -4,
    ODOCapBadChecksum = -5,
    ODOCapBadSerialDate = -6
};

// A hardware sensor: its identity, its sample period, its state and the
// measurements it delivers.
class ISensor
{
public:
    virtual ~ISensor() = default;

    virtual QUuid GetEUID() const = 0;
    virtual QString GetName() const = 0;
    virtual int GetSensorId() const = 0;
    // Extra values a sensor lists (most list none).
    virtual QList<double> GetAuxiliaryList() const = 0;
    // Seconds per sample; the argument asks for the period in effect rather
    // than the one last requested.
    virtual double GetSamplePeriod(bool current) const = 0;
    // 1 when the change is refused, else 0.
    virtual int SetSamplePeriod(double seconds) = 0;
    // On a channel that is ready to sample (or a sensor that needs none).
    virtual bool IsReady() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual bool IsUserTurnedOn() const = 0;
    // Enabled and turned on by the user: the interfaces read only active sensors.
    virtual bool IsActive() const = 0;
    // One of the digital sensors that sit on the ports of a digital adapter.
    virtual bool IsDigitalAdapterSensor() const = 0;
    virtual bool IsPhotogateTimer() const = 0;
    // Neither a digital-adapter sensor nor a photogate timer.
    virtual bool IsStreamingSensor() const = 0;
    virtual bool IsRateExcluded() const = 0;
    // Listed in data summaries even without a run.
    virtual bool IsAlwaysListed() const = 0;
    // Left out of the second form of sensor listing.
    virtual bool HasSecondListing() const = 0;
    // The interface the sensor is connected through; null when none.
    virtual IInterface* GetInterface() const = 0;
    // The measurements that are not internal, in the sensor's order.
    virtual std::vector<IMeasurement*> GetMeasurements() const = 0;

    // ---- sampling limits, as the experiment settings choose rates ----
    // The longest period the sensor samples at, in seconds; 0 or less when it
    // has no such limit.
    virtual double GetMinRatePeriod() const = 0;
    // The shortest period in seconds: with adjusted, as the sensor's interface
    // can produce it; with burst, the limit of burst sampling (fast monitoring).
    virtual double GetMaxRatePeriod(bool adjusted, bool burst) const = 0;
    // The period the sensor starts with, in seconds.
    virtual double GetDefaultSamplePeriod() const = 0;
    // The sensors that share this sensor's sample clock (setting the period of
    // one sets theirs); empty without an interface.
    virtual QVector<ISensor*> GetRateLinkedSensors() const = 0;
    // A flag of the sensor that the experiment settings keep beside its rate.
    virtual bool QueryFlag() const = 0;
    // The sensor offers a command the user may run; RunCommand runs it.
    virtual bool IsCommandAvailable() const = 0;
    virtual void RunCommand() = 0;
    // Gives an optical dissolved-oxygen sensor the coefficients printed on its
    // sensing cap (as the text reads, or as its raw bytes); error tells why
    // it did not.
    virtual bool SetODOCapCoefficients(const QByteArray& text, ODOCapCoeffErrorCode& error) = 0;
};

} // namespace Zuzer
