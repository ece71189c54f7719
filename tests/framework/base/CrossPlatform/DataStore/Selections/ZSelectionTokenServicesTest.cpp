/*
 * Checks the token services in use when nothing is installed, first how they compare tokens under
 * different flags, then that an installed object takes their place and that installing null brings
 * them back.
 */
#include "DataStore/Selections/ZSelectionTokenServices.h"

#include <gtest/gtest.h>

namespace {

const QUuid kA("{11111111-2222-3333-4444-555555555555}");
const QUuid kB("{22222222-2222-3333-4444-555555555555}");
const QUuid kRun1("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
const QUuid kRun2("{bbbbbbbb-bbbb-cccc-dddd-eeeeeeeeeeee}");

} // namespace

TEST(SelectionTokenFallback, ComparesTokensByTheirOwnFields)
{
    const ZSelectionTokenServices services;
    struct Case
    {
        ZDataToken a, b;
        // In these cases 0x10 brings in the first field, 0x20 the data set and 0x40 the last
        // field. With 0, two set tokens are equal even if all of these differ, but a set and an
        // empty token are not.
        unsigned flags;
        bool equal;
    } cases[] = {
        {ZDataToken(), ZDataToken(), 0x70, true},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(), 0, false},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(kB, kRun2, 0, 2), 0, true},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(kB, kRun1, 0, 1), 0x10, false},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(kA, kRun2, 0, 1), 0x10, true},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(kA, kRun2, 0, 1), 0x30, false},
        {ZDataToken(kA, kRun1, 1002, 1), ZDataToken(kA, kRun1, 1001, 1), 0x30, false},
        {ZDataToken(kA, kRun1, 1002, 1), ZDataToken(kA, kRun1, 1006, 1), 0x30, true},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(kA, kRun1, 0, 2), 0x30, true},
        {ZDataToken(kA, kRun1, 0, 1), ZDataToken(kA, kRun1, 0, 2), 0x70, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(services.CompareTokens(c.a, c.b, c.flags), c.equal)
            << c.a.GetEUID().toString().toStdString() << " flags " << c.flags;
}

TEST(SelectionTokenFallback, InstalledServicesReplaceTheFallback)
{
    class Fixed : public ZSelectionTokenServices
    {
    public:
        ZDataToken GetIndexToken() const override { return ZDataToken(kB, QUuid(), 1006, 0); }
    } fixed;
    EXPECT_TRUE(ZSelectionTokenServices::Current().GetIndexToken().GetEUID().isNull());
    // Only a pointer to the local object is handed over, so it must be taken out before the test
    // ends. The checks use EXPECT, which does not return early, so the reset below is reached.
    ZSelectionTokenServices::Install(&fixed);
    EXPECT_EQ(ZSelectionTokenServices::Current().GetIndexToken().GetEUID(), kB);
    ZSelectionTokenServices::Install(nullptr);
    EXPECT_TRUE(ZSelectionTokenServices::Current().GetIndexToken().GetEUID().isNull());
}
