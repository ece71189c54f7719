#pragma once

class ZDataSegment;

// The holder of a list of data segments, asked to drop a segment whose stores went away.
class ZDataSegmentOwner
{
public:
    virtual void RemoveSegment(ZDataSegment* segment) = 0;

protected:
    ~ZDataSegmentOwner() = default;
};
