/*
 * Queues the events of a poll and plays them back in order. While a context holds, it is its
 * thread's current one, and what is raised through it joins one list of data events, callbacks and
 * objects to delete; otherwise an event runs at once. RaiseHeld ends the holding, then runs the
 * list. Contexts nest: each remembers the one it displaced.
 */
#include "Hardware/NorvaPollContext.h"

#include "HardwareInterfaces/ErrorEventArgs.h"
#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/IZuzer.h"

#include <utility>

namespace {

thread_local NorvaPollContext* t_current = nullptr;

void RaiseNewDataNow(Zuzer::IDataStreamProvider& stream, const double* pairs, int count)
{
    Zuzer::ZNewDataEventArgs args(pairs, count);
    stream.NewData.Raise(stream, args);
}

} // namespace

NorvaPollContext::NorvaPollContext(NorvaTriggerState* trigger, Zuzer::IZuzer* manager,
                                   INorvaDigitalAdapter* adapter, INorvaDigitalInterface* digitalEvents)
    : m_trigger(trigger), m_manager(manager), m_adapter(adapter), m_digitalEvents(digitalEvents)
{
}

// Events still held are dropped unraised, while objects kept among them are deleted with the list.
// Ending the holding here keeps the thread's pointer from outliving the context.
NorvaPollContext::~NorvaPollContext()
{
    if (m_holding)
        EndHolding();
}

NorvaPollContext* NorvaPollContext::Current()
{
    return t_current;
}

void NorvaPollContext::BeginHolding()
{
    if (m_holding)
        return;
    m_holding = true;
    m_previous = t_current;
    t_current = this;
}

void NorvaPollContext::EndHolding()
{
    if (!m_holding)
        return;
    m_holding = false;
    // Only the innermost context hands back to the outer one, so ending out of order does not
    // displace a context begun later.
    if (t_current == this)
        t_current = m_previous;
    m_previous = nullptr;
}

void NorvaPollContext::ReportError(Zuzer::ZuzerError::Enum code)
{
    Zuzer::IZuzer* manager = m_manager;
    if (!manager)
        return;
    Raise([manager, code] {
        Zuzer::ErrorEventArgs args(code);
        manager->HardwareError.Raise(*manager, args);
    });
}

void NorvaPollContext::ReportSampleDataReceived()
{
    Zuzer::IZuzer* manager = m_manager;
    if (manager)
        Raise([manager] { manager->SampleDataReceived.Raise(0); });
}

void NorvaPollContext::RaiseNewData(Zuzer::IDataStreamProvider& stream, const double* pairs, int count)
{
    if (count < 1)
        return;
    if (!m_holding) {
        RaiseNewDataNow(stream, pairs, count);
        return;
    }
    Held held;
    held.stream = &stream;
    // An index, not a pointer, since m_values may reallocate as it grows: after a first event of 3
    // pairs the next starts at 6.
    held.firstValue = m_values.size();
    held.count = count;
    m_values.insert(m_values.end(), pairs, pairs + 2 * size_t(count));
    m_held.push_back(std::move(held));
}

void NorvaPollContext::Raise(std::function<void()> raise)
{
    if (!raise)
        return;
    if (!m_holding) {
        raise();
        return;
    }
    Held held;
    held.other = std::move(raise);
    m_held.push_back(std::move(held));
}

void NorvaPollContext::RaiseOrHold(std::function<void()> raise)
{
    if (NorvaPollContext* current = Current())
        current->Raise(std::move(raise));
    else if (raise)
        raise();
}

void NorvaPollContext::Keep(std::shared_ptr<void> object)
{
    Held held;
    held.kept = std::move(object);
    m_held.push_back(std::move(held));
}

void NorvaPollContext::RaiseHeld()
{
    // Comes before the handlers run, so that what they raise goes out at once, or to an outer
    // context, instead of joining this list.
    EndHolding();
    // Taken out first: a handler may poll again, on a context of its own.
    std::vector<Held> held;
    std::vector<double> values;
    held.swap(m_held);
    values.swap(m_values);
    // An object kept for the events before it goes at its turn.
    for (Held& event : held) {
        if (event.stream)
            RaiseNewDataNow(*event.stream, values.data() + event.firstValue, event.count);
        else if (event.other)
            event.other();
        event.kept.reset();
    }
}
