/*
 * Appends both kinds of call to one list, so a test can compare their order and arguments with
 * expected Call values.
 */
#pragma once

#include "Platform/IPowerRequests.h"

#include <vector>

// Records every power request it receives.
class FakePowerRequests : public IPowerRequests
{
public:
    struct Call
    {
        enum Kind
        {
            Request,
            Activity
        } kind;
        bool system;
        bool display;
        bool operator==(const Call& o) const
        {
            return kind == o.kind && system == o.system && display == o.display;
        }
    };

    bool SetRequest(bool keepSystemAwake, bool keepDisplayAwake) override
    {
        calls.push_back({Call::Request, keepSystemAwake, keepDisplayAwake});
        return true;
    }
    // This call has no system flag, so true is stored; an expected entry needs true there to
    // compare equal.
    void SignalActivity(bool display) override { calls.push_back({Call::Activity, true, display}); }

    std::vector<Call> calls;
};
