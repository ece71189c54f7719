#pragma once

#include "HardwareInterfaces/ZuzerError.h"

#include <functional>
#include <memory>
#include <vector>

class INorvaDigitalAdapter;
class INorvaDigitalInterface;
class NorvaTriggerState;

namespace Zuzer {
class IDataStreamProvider;
class IZuzer;
} // namespace Zuzer

// One poll of the interfaces (or one rescan), as the hardware manager hands it
// to each of them: what the poll works with (the run's trigger state, the digital
// adapter that takes the records of adapter sensors, the digital event
// interface that takes their edges) and what it gives rise to. The data then
// flows one way, from the device through the interface, the sensors and their
// macros to the measurements, without a call back into the manager.
//
// The events of a poll or a rescan (NewData of every measurement, the hardware
// errors the interfaces meet, the arrival of a trigger frame, and every
// notification of the interfaces, sensors, measurements and channels) are
// held, in the order they happened, while the manager holds its sampling
// lock, and raised by RaiseHeld once the manager has released it: a handler
// may then take any lock of its own, or the manager's, without a deadlock.
// Whoever raises finds the context of its thread through Current (RaiseOrHold
// does that); outside a poll or a rescan it raises at once. Questions the
// manager asks its listeners (in use? replace?) are never held.
//
// Threads: made, filled and raised on the thread that polls. Whatever a held
// event refers to must live until its turn: an object deleted while events
// are held goes through DeleteWhenRaised, which deletes it at its place in
// the sequence, after the events raised before it.
class NorvaPollContext
{
public:
    // trigger: the run's trigger state (null: no trigger). manager: the
    // events' sender (null: hardware errors and frame arrivals are dropped).
    // adapter and events may be null (no digital adapter, no digital event
    // interface).
    NorvaPollContext(NorvaTriggerState* trigger, Zuzer::IZuzer* manager, INorvaDigitalAdapter* adapter,
                     INorvaDigitalInterface* digitalEvents);
    ~NorvaPollContext();
    NorvaPollContext(const NorvaPollContext&) = delete;
    NorvaPollContext& operator=(const NorvaPollContext&) = delete;

    NorvaTriggerState* GetTriggerState() const { return m_trigger; }
    INorvaDigitalAdapter* GetDigitalAdapter() const { return m_adapter; }
    INorvaDigitalInterface* GetDigitalEvents() const { return m_digitalEvents; }
    // The sender of the poll's events (null: none).
    Zuzer::IZuzer* GetManager() const { return m_manager; }

    // The interface met a device fault: HardwareError with the code.
    void ReportError(Zuzer::ZuzerError::Enum code);
    // A trigger frame's samples arrived: SampleDataReceived.
    void ReportSampleDataReceived();
    // NewData of the stream with count (time, value) pairs: raised at once
    // when no events are being held, else the pairs are copied and held.
    void RaiseNewData(Zuzer::IDataStreamProvider& stream, const double* pairs, int count);
    // Any other event of the poll, in order with the rest.
    void Raise(std::function<void()> raise);

    // Raises through the context holding on this thread, or at once.
    static void RaiseOrHold(std::function<void()> raise);
    // Deletes the object at once, or, while a context holds on this thread,
    // once the events held before it have been raised.
    template <class T> static void DeleteWhenRaised(T* object)
    {
        if (!object)
            return;
        NorvaPollContext* current = Current();
        if (!current || !current->m_holding) {
            delete object;
            return;
        }
        current->Keep(std::shared_ptr<void>(object, [](void* kept) { delete static_cast<T*>(kept); }));
    }

    // The poll holding its events on this thread, or null.
    static NorvaPollContext* Current();
    // From here on this thread's events are held (until RaiseHeld), or
    // raised at once again. A context held on a thread must end its holding
    // there.
    void BeginHolding();
    void EndHolding();
    bool IsHolding() const { return m_holding; }
    // Stops holding and raises what was held, in order; a handler that polls
    // again gets a poll of its own.
    void RaiseHeld();
    int GetHeldCount() const { return int(m_held.size()); }

private:
    void Keep(std::shared_ptr<void> object);

    struct Held
    {
        Zuzer::IDataStreamProvider* stream = nullptr;
        size_t firstValue = 0;
        int count = 0;
        std::function<void()> other;
        std::shared_ptr<void> kept;
    };

    NorvaTriggerState* m_trigger;
    Zuzer::IZuzer* m_manager;
    INorvaDigitalAdapter* m_adapter;
    INorvaDigitalInterface* m_digitalEvents;
    bool m_holding = false;
    NorvaPollContext* m_previous = nullptr;
    std::vector<Held> m_held;
    std::vector<double> m_values;
};
