#pragma once

class BLEInterface;
class NorvaSensor;

// What a wireless sensor is told before a run, channel by channel: the
// period (or the ten-second steps of long periods), the record size, the
// zero-on-start flag, the measurement-select sensors' zero and rate, the
// trigger, the range and the gains of gain-switching sensors; a motion
// adapter (1129) runs at the period of the motion sensor it carries. A view
// of the interface it serves, made for each call; GUI thread.
class BLERunPreparation
{
public:
    explicit BLERunPreparation(BLEInterface& owner) : m_owner(owner) {}

    // False without a driver or at the first command the device refuses;
    // the channels after it keep their old settings.
    bool Prepare();

    // The sensor's gains (input 0, and input 1 for two-input sensors) to the
    // plug-in sensor's port; true for sensors without gains.
    bool WriteGains(int position, NorvaSensor& sensor);
    // One gain value of an input; true for sensors that take none.
    bool WriteGain(int position, const NorvaSensor& sensor, int value, int input);

private:
    bool PrepareChannel(int position, NorvaSensor& sensor);

    BLEInterface& m_owner;
};
