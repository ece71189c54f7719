#pragma once

#include <QByteArray>
#include <QtGlobal>

class NorvaInterface;
class NorvaSensor;
class QuartzDriver;
struct QuartzRunState;

// What the universal interface writes to its device before a run: the
// digital inputs' modes and periods, the converters' periods, gains, scan
// list and timing, the ports' sample sizes and sensor commands, and the
// hardware trigger (on a converter channel, or in a port's sensor). The
// parameters go in one batch. Owned by the interface; runs on the thread
// that drives the hardware manager.
class QuartzRunPreparation
{
public:
    QuartzRunPreparation(NorvaInterface& owner, QuartzDriver& driver, QuartzRunState& state);
    QuartzRunPreparation(const QuartzRunPreparation&) = delete;
    QuartzRunPreparation& operator=(const QuartzRunPreparation&) = delete;

    // False only when a port's sensor could not be armed for its trigger.
    bool Prepare();

private:
    void PrepareDigitalInputs();
    void PrepareConverters();
    void PreparePorts();
    bool PrepareHardwareTrigger();
    void WriteParameter(int channel, int parameter, qint64 value);
    void SendSpiCommand(int channel, uchar command, const QByteArray& argument);
    bool HasCustomTimers() const;
    NorvaSensor* SensorAt(int position) const;

    NorvaInterface& m_owner;
    QuartzDriver& m_driver;
    QuartzRunState& m_state;
};
