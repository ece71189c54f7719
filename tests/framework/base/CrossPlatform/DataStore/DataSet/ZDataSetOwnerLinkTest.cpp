/*
 * Exercises the link between a data set and the container that owns it, with a fake container that
 * counts the notices and records the ids it is asked about. A test sets the fake's answers, calls
 * the link and then compares the answer and the fake's records. The last test runs the same calls
 * over a null container and pins the neutral answers.
 */
#include "DataStore/DataSet/ZDataSetOwnerLink.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZStringValue.h"
#include "fakes/FakeDataSetContainer.h"

#include <gtest/gtest.h>

namespace {

using DataError = ZData::DataError;

const QUuid kLinkedSetId{QStringLiteral("{00000000-0000-0000-0000-0000000000c4}")};

// Only a store that could not be written (a file or a full buffer) is the
// recording side's concern; other failures are the caller's.
struct StorageFailureCase
{
    DataError error;
    // Failure notices the container should hold after one report: 1 if passed on, 0 if kept back.
    int reported;
};

class OwnerLinkStorageFailure : public ::testing::TestWithParam<StorageFailureCase>
{
};

TEST_P(OwnerLinkStorageFailure, ReachesTheRecordingSideOnlyForFileAndOverflowErrors)
{
    FakeDataSetContainer owner;
    ZDataSetOwnerLink link(&owner);
    link.ReportStorageFailure(GetParam().error);
    EXPECT_EQ(owner.storageFailures, GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(Errors, OwnerLinkStorageFailure,
                         ::testing::Values(StorageFailureCase{DataError::FileSystemError, 1},
                                           StorageFailureCase{DataError::StorageBufferOverflow, 1},
                                           StorageFailureCase{DataError::InvalidIndex, 0},
                                           StorageFailureCase{DataError::StorageBufferError, 0},
                                           StorageFailureCase{DataError::NoError, 0}));

TEST(OwnerLinkTest, StopReachedIsToldOnceAndOnlyWhenReached)
{
    FakeDataSetContainer owner;
    ZDataSetOwnerLink link(&owner);
    // A false report must not use up the single notice. The count is still 0 after it, and of the
    // two true reports that follow only one arrives.
    link.ReportStopReached(false);
    EXPECT_EQ(owner.stopNotices, 0);
    link.ReportStopReached(true);
    link.ReportStopReached(true);
    EXPECT_EQ(owner.stopNotices, 1);
}

TEST(OwnerLinkTest, ContainerAnswersArePassedThroughForTheDataSet)
{
    FakeDataSetContainer owner;
    owner.sensorless = true;
    owner.runParameter = 2.5;
    owner.containerFlag = true;
    owner.streaming = true;
    owner.usePreferredColor = true;
    owner.preferredColor = 0x123456;
    ZDataSetOwnerLink link(&owner);

    EXPECT_EQ(link.GetOwner(), &owner);
    EXPECT_TRUE(link.GetOption());
    // The fake notes the id it was asked about, so a link that answered rightly but handed on a
    // wrong id would still fail.
    EXPECT_DOUBLE_EQ(link.GetValue(kLinkedSetId), 2.5);
    EXPECT_EQ(owner.askedForRunParameterOf, kLinkedSetId);
    EXPECT_TRUE(link.GetHardwareFlag(kLinkedSetId));
    EXPECT_EQ(owner.askedForHardwareFlagOf, kLinkedSetId);
    EXPECT_TRUE(link.GetState());
    EXPECT_TRUE(link.IsStreaming());
    quint32 color = 0;
    ASSERT_TRUE(link.GetPreferredColor(color));
    EXPECT_EQ(color, 0x123456u);

    ZDataToken token;
    link.GetDataToken(kLinkedSetId, token);
    EXPECT_EQ(token.GetEUID(), owner.euid);
    EXPECT_EQ(token.GetDataSetID(), kLinkedSetId);
    EXPECT_TRUE(link.MatchesToken(kLinkedSetId, token));
    // The right source is not enough: the same token fails against a fresh data set id.
    EXPECT_FALSE(link.MatchesToken(QUuid::createUuid(), token));

    ZStringValue text;
    EXPECT_TRUE(link.FormatNumber(ZDataValue(1.5), text));
    EXPECT_FALSE(text.Text().isEmpty());
    EXPECT_EQ(owner.formatterRequests.load(), 1);
}

TEST(OwnerLinkTest, WithoutContainerEveryAnswerIsNeutralAndReportsGoNowhere)
{
    ZDataSetOwnerLink link(nullptr);
    EXPECT_EQ(link.GetMeasurement(), nullptr);
    EXPECT_FALSE(link.GetOption());
    EXPECT_DOUBLE_EQ(link.GetValue(kLinkedSetId), 0.0);
    EXPECT_FALSE(link.GetHardwareFlag(kLinkedSetId));
    EXPECT_FALSE(link.GetState());
    EXPECT_FALSE(link.IsStreaming());
    // The result, not the colour, says whether there is a preference.
    quint32 color = 7;
    EXPECT_FALSE(link.GetPreferredColor(color));
    ZStringValue text;
    EXPECT_FALSE(link.FormatNumber(ZDataValue(1.5), text));

    // Filled with foreign ids first, so the null EUID below proves it was overwritten.
    ZDataToken token(QUuid::createUuid(), QUuid::createUuid(), 5, 2);
    link.GetDataToken(kLinkedSetId, token);
    EXPECT_TRUE(token.GetEUID().isNull());
    EXPECT_EQ(token.GetDataSetID(), kLinkedSetId);
    // A null EUID names no source, so even the token just filled does not match.
    EXPECT_FALSE(link.MatchesToken(kLinkedSetId, token));

    // Nothing to compare here: the calls only have to return without touching a container.
    link.ReportStorageFailure(DataError::FileSystemError);
    link.ReportStopReached(true);
}

} // namespace
