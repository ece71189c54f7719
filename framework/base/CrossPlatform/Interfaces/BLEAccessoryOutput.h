#pragma once

class BLEInterface;

namespace Zuzer {
class IOutput;
}

// The accessory a wireless cart (type 1029) carries on its accessory port,
// the fan: an output channel while the device reports it attached, its
// events to the hardware manager, and the level the device is sent. A view
// of the interface it serves, made for each call; GUI thread.
class BLEAccessoryOutput
{
public:
    static constexpr int kOutputType = 7;

    explicit BLEAccessoryOutput(BLEInterface& owner) : m_owner(owner) {}

    // The connection poll's step: an accessory that came gets its output
    // channel (made once, then reused) and is connected; one that went is
    // disconnected and, unless a user still holds its output (the manager's
    // OutputQuery answers false), its channel goes.
    void Poll();
    // Sends the output's level (0 while it is off), a whole number clamped
    // to -100..100; false without a driver or output, or when the device
    // refuses.
    bool ApplyDCVoltage(Zuzer::IOutput* output);
    // The accessory command's level byte for the output's setting.
    static int LevelFor(bool enabled, double value);

private:
    void Attach();
    void Detach();

    BLEInterface& m_owner;
};
