#pragma once

// What a data set further tells or asks the owner that records into it, and
// the container interface has no operation for: a store that could not grow,
// the stop value reached, and whether the owner's hardware stream runs. A
// data set finds it on its container; an owner without it hears nothing of
// these and counts as not streaming.
class IDataSetRecordingOwner
{
public:
    virtual ~IDataSetRecordingOwner() = default;

    // A store could not grow (file error or overflow).
    virtual void NotifyStorageFailure() = 0;
    // The stop value has been reached; called once per data set.
    virtual void NotifyStopReached() = 0;
    virtual bool IsStreaming() const = 0;
};
