#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QUuid>

#include <functional>
#include <vector>

namespace ZData {
class IDataTimeSyncAndControl;
class ZDataReplayTimeOffsetChangedEventArgs;
class ZDataReplayTimeUpdatedEventArgs;
} // namespace ZData

// The media that take part in the data timer's replays (each registered at
// most once, in the order registered) and the one among them whose time
// drives the replay, its master. It tells them the replay's commands and
// passes the master's three events on to the handlers it was given, while it
// follows the master.
//
// GUI thread, like the participants' events.
class ZReplayParticipants : public ZEventHandlerHost
{
public:
    using TimeHandler = std::function<void(ZData::ZDataReplayTimeUpdatedEventArgs&)>;
    using OffsetHandler = std::function<void(ZData::ZDataReplayTimeOffsetChangedEventArgs&)>;

    // The master's time moved; it stopped driving the time; its offset changed.
    ZReplayParticipants(TimeHandler onTime, TimeHandler onReleased, OffsetHandler onOffset);
    ZReplayParticipants(const ZReplayParticipants&) = delete;
    ZReplayParticipants& operator=(const ZReplayParticipants&) = delete;
    ~ZReplayParticipants() override;

    // False, and nothing changes, for null or a participant already listed.
    bool Add(ZData::IDataTimeSyncAndControl* participant);
    // False, and nothing changes, for a participant not listed; a master that
    // leaves is no longer followed and no longer master.
    bool Remove(ZData::IDataTimeSyncAndControl* participant);
    // Forgets every participant and the master (followed no longer).
    void Clear();
    bool IsEmpty() const { return m_participants.empty(); }

    // Chooses the master again for the run replayed, and follows it. The first
    // participant whose media are offset against the run wins; without one,
    // the one with the finest positive time resolution; none else.
    void SelectMaster(const QUuid& replayRun);
    ZData::IDataTimeSyncAndControl* GetMaster() const { return m_master; }
    // Starts or stops passing the master's events on; nothing without a master.
    void FollowMaster(bool follow);
    bool IsFollowingMaster() const { return m_following; }

    // Gives the command to every participant in order; one that leaves while
    // they are told is not told afterwards.
    void Tell(const std::function<void(ZData::IDataTimeSyncAndControl&)>& command);

private:
    void OnTimeUpdated(ZData::IDataTimeSyncAndControl& sender, ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void OnTimeReleased(ZData::IDataTimeSyncAndControl& sender, ZData::ZDataReplayTimeUpdatedEventArgs& args);
    void OnOffsetChanged(ZData::IDataTimeSyncAndControl& sender,
                         ZData::ZDataReplayTimeOffsetChangedEventArgs& args);

    TimeHandler m_onTime;
    TimeHandler m_onReleased;
    OffsetHandler m_onOffset;
    std::vector<ZData::IDataTimeSyncAndControl*> m_participants;
    ZData::IDataTimeSyncAndControl* m_master = nullptr;
    bool m_following = false;
};
