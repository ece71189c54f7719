#pragma once

#include "Hardware/Macros/INorvaTimerTest.h"

#include <QString>

#include <vector>

class INorvaMacroOwner;
class NorvaInterfaceChannel;

// A timer test over the digital events of a sensor's channels, described by
// letter pairs from the datasheet ("B1U1": how long channel 1 stays blocked;
// "B*B*K1": the times between successive edges on any channel). Entries are
// matched in order; the last one completes a measurement, whose value is the
// time between the first and the last edge, a count, a time or a state as the
// options choose. Owned by its macro; poll thread.
class DigitalEventDetector : public INorvaTimerTest
{
public:
    // One expected event: its kind (1 and 2 the two edges, 3 a value,
    // -1 any), the channel number it names (-1 any) and the channel bound
    // to it (null matches every channel).
    struct Entry
    {
        int kind = -1;
        int channelNumber = -1;
        NorvaInterfaceChannel* channel = nullptr;
        bool enabled = true;
    };

    explicit DigitalEventDetector(INorvaMacroOwner* measurement = nullptr) : m_measurement(measurement) {}

    void SetMeasurement(INorvaMacroOwner* measurement) { m_measurement = measurement; }
    // Reads the letter pairs; unknown letters and a letter without its
    // argument are logged and skipped. Always true.
    bool SetTests(const QString& text);
    // Empties the list and resets every option and the state.
    void Clear();
    void AppendEntry(const Entry& entry) { m_tests.push_back(entry); }
    std::vector<Entry>& GetEntries() { return m_tests; }
    const std::vector<Entry>& GetEntries() const { return m_tests; }
    int GetCount() const { return m_count; }
    bool IsStored() const { return m_stored; }

    bool Test(const NorvaDigitalEvent& event) override;
    double ReportedTime() const override;
    double ReportedValue() const override { return m_reportedValue; }
    void Restart() override;
    void BindChannels(bool force) override;

private:
    // The number a bound channel reports; 0 without one.
    static int NumberOf(const NorvaInterfaceChannel* channel);

    INorvaMacroOwner* m_measurement = nullptr;
    std::vector<Entry> m_tests;
    int m_step = 0;
    double m_startTime = 0.0;
    double m_endTime = 0.0;
    double m_delta = 0.0;
    bool m_chain = false;
    bool m_stored = true;
    bool m_bindInOrder = false;
    int m_signRule = 0;
    int m_nextOrdinal = 0;
    int m_stopAfter = 0;
    int m_autoRestart = 0;
    int m_count = 0;
    int m_valueChoice = 0;
    int m_timeChoice = 0;
    int m_alternate = 0;
    double m_reportedValue = 0.0;
    // The start and end times of the measurement last reported (a chained
    // test has already started the next one).
    double m_reportedStart = 0.0;
    double m_reportedEnd = 0.0;
};
