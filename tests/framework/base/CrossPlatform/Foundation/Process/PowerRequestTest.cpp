/*
 * Checks how a numeric mode is translated into a call on the power request service, by installing
 * a fake service that records what it receives. Both tests put the previous service back before
 * they assert.
 */
#include "Foundation/Process/PowerRequest.h"

#include "fakes/FakePowerRequests.h"

#include <gtest/gtest.h>

namespace {

using Call = FakePowerRequests::Call;

TEST(SetPowerRequest, TranslatesModesIntoRequestsOfTheService)
{
    struct Case
    {
        int mode;
        Call expected;
    } cases[] = {
        {0, {Call::Request, false, false}},
        {1, {Call::Request, true, false}},
        {2, {Call::Request, true, true}},
        {int(0x80000002u), {Call::Request, false, true}},
        {int(0x80000040u), {Call::Request, true, false}},
        {0x41, {Call::Activity, true, false}}, // not held: counts as activity once
        {0x3, {Call::Activity, true, true}},
    };
    for (const Case& c : cases) {
        FakePowerRequests fake;
        IPowerRequests* previous = SetPowerRequestService(&fake);
        SetPowerRequest(c.mode);
        // The service has to be restored before ASSERT_EQ, which can leave the function while the
        // global pointer still refers to this local fake.
        SetPowerRequestService(previous);
        ASSERT_EQ(fake.calls.size(), 1u) << "mode " << c.mode;
        EXPECT_TRUE(fake.calls[0] == c.expected) << "mode " << c.mode;
    }
}

TEST(SetPowerRequest, UnknownBitsAloneRequestNothing)
{
    FakePowerRequests fake;
    IPowerRequests* previous = SetPowerRequestService(&fake);
    // Unlike mode 0, which makes a request with both flags off, this mode must not reach the
    // service at all.
    SetPowerRequest(0x100);
    SetPowerRequestService(previous);
    EXPECT_TRUE(fake.calls.empty());
}

} // namespace
