// The Roamer logger's own runs: what stops a retrieval before the user is
// asked.
#include "HardwareFixture.h"

#include "Interfaces/TrellisInterface.h"
#include "Interfaces/TrellisRoamerLogs.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include "HardwareInterfaces/DownloadLoggedDataQueryArgs.h"

namespace {

constexpr int kRoamerLogsProduct = 3;
constexpr int kRoamerLogsType = 4;

struct DownloadQuestions : ZEventHandlerHost
{
    // The handler counts how often the user would be asked and answers yes, so a retrieval that
    // did get this far would not be stopped by the answer.
    void On(Zuzer::IZuzer&, Zuzer::DownloadLoggedDataQueryArgs& args)
    {
        ++asked;
        args.mDownloadData = true;
    }
    int asked = 0;
};

TEST_F(HardwareTest, ARetrievalWithoutADeviceAManagerOrAKnownSensorAsksNobody)
{
    DownloadQuestions questions;
    hardware->DownloadLoggedDataQuery.AddHandler(MakeDelegate(&questions, &DownloadQuestions::On));

    TrellisInterface unplugged(kRoamerLogsType, nullptr, Host());
    EXPECT_FALSE(TrellisRoamerLogs(unplugged).Retrieve()) << "no device";

    TrellisEmulator roamer{kRoamerLogsProduct, 2};
    roamer.SetLogFileList({2, 1});
    // The ids follow the announced list: two files, 0x1001 and 0x1002, then one, 0x2001.
    roamer.SetLogFile(0x1001, QByteArray::fromHex("0000")); // no sensor
    roamer.SetLogFile(0x1002, QByteArray::fromHex("5a"));   // cut short
    roamer.SetLogFile(0x2001, QByteArray(8, '\0'));
    TrellisInterface logger(kRoamerLogsType, nullptr, Host());
    ASSERT_TRUE(logger.SetDriver(&roamer));
    MessageCapture capture;
    EXPECT_FALSE(TrellisRoamerLogs(logger).Retrieve());
    // The message prints the file id in decimal: 4098 is 0x1002, the file that holds a single
    // byte.
    EXPECT_TRUE(capture.GetLines().contains(
        QStringLiteral("RetrieveLoggedRoamerData: Failed to read sensor ID from datasheet file 4098")))
        << capture.GetLines().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(
        capture.GetLines().contains(QStringLiteral("RetrieveLoggedRoamerData: No valid sensors were found")));
    EXPECT_EQ(questions.asked, 0);

    // The one emulator is taken off the first interface before the second one gets it.
    logger.SetDriver(nullptr);
    TrellisInterface alone(kRoamerLogsType, nullptr, nullptr);
    ASSERT_TRUE(alone.SetDriver(&roamer));
    EXPECT_FALSE(TrellisRoamerLogs(alone).Retrieve()) << "no manager to keep the sensors";
    alone.SetDriver(nullptr);
    // The handler points at a local object while the event belongs to the fixture's hardware, so
    // it has to be removed before the object goes out of scope.
    hardware->DownloadLoggedDataQuery.RemoveHandler(MakeDelegate(&questions, &DownloadQuestions::On));
}

} // namespace
