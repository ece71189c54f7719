/*
 * Keeps a list of replay participants by plain pointer and picks one of them as master, whose
 * three events are passed on to the handlers given at construction. Registration alone selects no
 * master: SelectMaster has to run after Add for a new participant to be considered. The master and
 * the following flag change together, so each path that drops the master stops following it first.
 */
#include "DataSources/Timers/ZReplayParticipants.h"

#include "DataStore/Contracts/IDataTimeSyncAndControl.h"

#include <algorithm>
#include <cfloat>

ZReplayParticipants::ZReplayParticipants(TimeHandler onTime, TimeHandler onReleased, OffsetHandler onOffset)
    : m_onTime(std::move(onTime)), m_onReleased(std::move(onReleased)), m_onOffset(std::move(onOffset))
{
}

ZReplayParticipants::~ZReplayParticipants()
{
    // The master's events hold delegates to this object, so they are detached before it goes; the
    // master must still exist then.
    Clear();
}

bool ZReplayParticipants::Add(ZData::IDataTimeSyncAndControl* participant)
{
    if (!participant ||
        std::find(m_participants.begin(), m_participants.end(), participant) != m_participants.end())
        return false;
    m_participants.push_back(participant);
    return true;
}

bool ZReplayParticipants::Remove(ZData::IDataTimeSyncAndControl* participant)
{
    auto it = std::find(m_participants.begin(), m_participants.end(), participant);
    if (!participant || it == m_participants.end())
        return false;
    // Has to come before the master is cleared: FollowMaster does nothing without a master, so the
    // handlers would stay attached and the flag would stay true.
    if (participant == m_master)
        FollowMaster(false);
    m_participants.erase(it);
    if (participant == m_master)
        m_master = nullptr;
    return true;
}

void ZReplayParticipants::Clear()
{
    FollowMaster(false);
    m_master = nullptr;
    m_participants.clear();
}

void ZReplayParticipants::SelectMaster(const QUuid& replayRun)
{
    FollowMaster(false);
    m_master = nullptr;
    // Starts above any real resolution, so the first positive one is accepted. With no offsets,
    // resolutions 0.04, 0.02 and 0.02 select the second participant, as a tie keeps the earlier
    // one.
    double resolution = DBL_MAX;
    bool offsetTaken = false;
    for (ZData::IDataTimeSyncAndControl* participant : m_participants) {
        const double r = participant->GetTimeResolution();
        const double o = participant->GetTimeOffset(replayRun);
        // Once an offset has decided the choice, later participants change nothing: those without
        // an offset stop here, the others fail both tests below.
        if (offsetTaken && o == 0.0)
            continue;
        if (o != 0.0 && !offsetTaken) {
            m_master = participant;
            offsetTaken = true;
            continue;
        }
        if (!offsetTaken && r > 0.0 && r < resolution) {
            m_master = participant;
            resolution = r;
        }
    }
    FollowMaster(true);
}

void ZReplayParticipants::FollowMaster(bool follow)
{
    // Repeated calls with the same value are harmless, so each handler is attached at most once.
    if (!m_master || follow == m_following)
        return;
    m_following = follow;
    if (follow) {
        m_master->ReplayTimeUpdated.AddHandler(MakeDelegate(this, &ZReplayParticipants::OnTimeUpdated));
        m_master->ReplayTimeReleased.AddHandler(MakeDelegate(this, &ZReplayParticipants::OnTimeReleased));
        m_master->ReplayTimeOffsetChanged.AddHandler(
            MakeDelegate(this, &ZReplayParticipants::OnOffsetChanged));
    } else {
        m_master->ReplayTimeUpdated.RemoveHandler(MakeDelegate(this, &ZReplayParticipants::OnTimeUpdated));
        m_master->ReplayTimeReleased.RemoveHandler(MakeDelegate(this, &ZReplayParticipants::OnTimeReleased));
        m_master->ReplayTimeOffsetChanged.RemoveHandler(
            MakeDelegate(this, &ZReplayParticipants::OnOffsetChanged));
    }
}

void ZReplayParticipants::Tell(const std::function<void(ZData::IDataTimeSyncAndControl&)>& command)
{
    // A participant may unregister while it is told: walk a copy.
    const std::vector<ZData::IDataTimeSyncAndControl*> participants = m_participants;
    for (ZData::IDataTimeSyncAndControl* participant : participants) {
        // Only the pointer is compared, so a participant that has left is not dereferenced. One
        // added during the walk is not in the copy and misses this command.
        if (std::find(m_participants.begin(), m_participants.end(), participant) != m_participants.end())
            command(*participant);
    }
}

void ZReplayParticipants::OnTimeUpdated(ZData::IDataTimeSyncAndControl&,
                                        ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    if (m_onTime)
        m_onTime(args);
}

void ZReplayParticipants::OnTimeReleased(ZData::IDataTimeSyncAndControl&,
                                         ZData::ZDataReplayTimeUpdatedEventArgs& args)
{
    if (m_onReleased)
        m_onReleased(args);
}

void ZReplayParticipants::OnOffsetChanged(ZData::IDataTimeSyncAndControl&,
                                          ZData::ZDataReplayTimeOffsetChangedEventArgs& args)
{
    if (m_onOffset)
        m_onOffset(args);
}
