/*
 * Takes the place of a measurement around a single macro, so that a test can see what decoding
 * produces. Buffer settings go down to the macro, while data and frame completions come back up
 * through RaiseNewData and MarkFrameComplete. The remaining queries get their answers from
 * FakeMeasurementDefaults.
 */
#pragma once

#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "fakes/FakeMeasurementDefaults.h"
#include "fakes/FakeNorvaSensor.h"

#include <memory>
#include <vector>

// A measurement that owns one macro and records what reaches it: the pairs
// handed over (each hand-over's size too) and the frame completions, which it
// passes on to its fake sensor. With keepPairs off it only counts and sums,
// and allocates nothing.
class FakeMacroOwner : public FakeMeasurementDefaults<INorvaMacroOwner>
{
public:
    FakeMacroOwner(int id, FakeNorvaSensor* sensor = nullptr, bool internal = false)
        : m_euid(QUuid::createUuid()), m_id(id), m_sensor(sensor), m_internal(internal)
    {
    }

    // Zuzer::IMeasurement
    QUuid GetEUID() const override { return m_euid; }
    QString GetName() const override { return QStringLiteral("Measurement %1").arg(m_id); }
    Zuzer::ISensor* GetSensor() const override { return m_sensor; }
    Zuzer::IDataStreamProvider* GetDataStreamProvider() override { return &stream; }
    bool IsSwitchedOn() const override { return true; }
    // INorvaMeasurement
    void ConfigureSampleBuffer(int capacity, bool batch) override
    {
        // An owner without a macro ignores the call, so it can be set up before or without one.
        if (macro)
            macro->ConfigureSampleBuffer(capacity, batch);
    }
    void ApplyTriggerWindow() override
    {
        if (macro)
            macro->GetSampleBuffer().ApplyTriggerWindow();
    }
    // INorvaMacroOwner
    int GetID() const override { return m_id; }
    bool IsInternal() const override { return m_internal; }
    void RaiseNewData(const double* pairs, int count) override
    {
        pairCount += count;
        // Each pair is a time followed by a value, so count pairs take 2 * count doubles: {0.0,
        // 1.5, 0.1, 2.5} with count 2 adds 1.5 + 2.5 to the sum.
        for (int i = 0; i < count; ++i)
            sum += pairs[2 * i + 1];
        if (!keepPairs)
            return;
        handOvers.push_back(count);
        for (int i = 0; i < count; ++i) {
            times.push_back(pairs[2 * i]);
            values.push_back(pairs[2 * i + 1]);
        }
    }
    INorvaSensorHost* GetSensorHost() const override
    {
        return m_sensor ? m_sensor->GetSensorHost() : nullptr;
    }
    void MarkFrameComplete() override
    {
        ++frameCompletions;
        if (m_sensor)
            m_sensor->frameComplete = true;
    }

    // Starts a new round of data only: frameCompletions, the stream and the macro keep their
    // state.
    void Forget()
    {
        handOvers.clear();
        times.clear();
        values.clear();
        pairCount = 0;
        sum = 0.0;
    }

    // Owned here, while the macro is built with a plain pointer back to this object, so the owner
    // must stay at its address.
    std::unique_ptr<NorvaMeasurementMacro> macro;
    Zuzer::IDataStreamProvider stream;
    bool keepPairs = true;
    std::vector<int> handOvers;
    std::vector<double> times;
    std::vector<double> values;
    long long pairCount = 0;
    double sum = 0.0;
    int frameCompletions = 0;

private:
    QUuid m_euid;
    int m_id;
    FakeNorvaSensor* m_sensor;
    bool m_internal;
};
