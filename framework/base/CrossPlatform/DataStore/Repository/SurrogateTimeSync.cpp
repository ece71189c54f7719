/*
 * Ties registration with the repository to construction and destruction, so the repository must
 * outlive this object, and turns a time handed in into an event when someone listens.
 */
#include "DataStore/Repository/SurrogateTimeSync.h"

#include "DataStore/Repository/IRepository.h"
#include "DataStore/Values/ZDataValue.h"

SurrogateTimeSync::SurrogateTimeSync(ZData::IRepository& repository) : m_repository(repository)
{
    m_repository.AddTimeSync(this);
}

SurrogateTimeSync::~SurrogateTimeSync()
{
    m_repository.RemoveTimeSync(this);
}

void SurrogateTimeSync::GetFrameRange(int& first, int& last) const
{
    first = 0;
    last = 0;
}

void SurrogateTimeSync::RaiseTimeUpdated(const ZDataValue& time)
{
    if (ReplayTimeUpdated.GetHandlerCount() == 0)
        return;
    ZData::ZDataReplayTimeUpdatedEventArgs args(time);
    ReplayTimeUpdated.Raise(*this, args);
}
