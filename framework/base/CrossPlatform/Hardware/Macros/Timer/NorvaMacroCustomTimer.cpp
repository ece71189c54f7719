/*
 * Keeps a user-defined timer's steps in one DigitalEventDetector, which is handed to the base
 * class as its timer test. The edit methods append, read, clear and rebind the detector's entries
 * directly, so the base class and the editing side share the same list. ResetMacro gives the
 * detector the owning measurement before the base class resets.
 */
#include "Hardware/Macros/Timer/NorvaMacroCustomTimer.h"

#include "Hardware/INorvaDigitalInterface.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/Macros/Timer/DigitalEventDetector.h"
#include "Hardware/NorvaInterfaceChannel.h"

NorvaMacroCustomTimer::NorvaMacroCustomTimer()
{
    auto detector = std::make_unique<DigitalEventDetector>();
    // The plain pointer is taken before the detector is handed over, since the local unique_ptr
    // gives it up in the next call.
    m_detector = detector.get();
    AttachTimerTest(std::move(detector));
}

NorvaMacroCustomTimer::~NorvaMacroCustomTimer() = default;

void NorvaMacroCustomTimer::ResetMacro()
{
    m_detector->SetMeasurement(GetOwner());
    NorvaMeasurementMacro::ResetMacro();
}

int NorvaMacroCustomTimer::GetTestCount() const
{
    return int(m_detector->GetEntries().size());
}

bool NorvaMacroCustomTimer::GetTest(int index, Zuzer::IInterfaceChannel** channel, int* kind) const
{
    const std::vector<DigitalEventDetector::Entry>& entries = m_detector->GetEntries();
    // An index outside 0 to size - 1 returns false and leaves both outputs untouched. Either
    // output pointer may be null when the caller does not need that value.
    if (index < 0 || index >= int(entries.size()))
        return false;
    if (channel)
        *channel = entries[size_t(index)].channel;
    if (kind)
        *kind = entries[size_t(index)].kind;
    return true;
}

bool NorvaMacroCustomTimer::AddTest(Zuzer::IInterfaceChannel* channel, int kind)
{
    auto* norvaChannel = dynamic_cast<NorvaInterfaceChannel*>(channel);
    // A null channel, or one of another class, still adds an entry, with number 0 and no channel.
    m_detector->AppendEntry({kind, norvaChannel ? norvaChannel->GetChannelID() : 0, norvaChannel, true});
    // The timer may now listen to a channel that is not ready.
    if (INorvaSensorHost* host = GetOwner() ? GetOwner()->GetSensorHost() : nullptr) {
        if (auto* events = dynamic_cast<INorvaDigitalInterface*>(host->GetDigitalEventInterface()))
            events->UpdateCustomTimerAvailability();
    }
    return true;
}

bool NorvaMacroCustomTimer::ClearTests()
{
    m_detector->Clear();
    return true;
}

Zuzer::IMeasurement* NorvaMacroCustomTimer::GetMeasurement() const
{
    return GetOwner();
}

void NorvaMacroCustomTimer::SetTestChannel(int channelNumber, Zuzer::IInterfaceChannel* channel)
{
    auto* norvaChannel = dynamic_cast<NorvaInterfaceChannel*>(channel);
    if (!norvaChannel)
        return;
    // Each matching entry also takes the new channel's own number. With entries on channels 1, 2,
    // 1, moving 1 to a channel whose ID is 5 gives 5, 2, 5, so a later call must name 5.
    for (DigitalEventDetector::Entry& entry : m_detector->GetEntries()) {
        if (entry.channelNumber == channelNumber) {
            entry.channel = norvaChannel;
            entry.channelNumber = norvaChannel->GetChannelID();
        }
    }
}

bool NorvaMacroCustomTimer::IsMeasurementAvailable() const
{
    return GetOwner() && GetOwner()->IsAvailable();
}
