// A firmware upgrade on the real program: the common resource folder holds a
// catalog and an image newer than the emulated Quartz interface's firmware,
// so plugging it in raises the question over the main window.
#include "GameRoadFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

const char kQuestion[] = "Firmware update found for the following connected device:";

// The product's datasheets beside a "Firmware" folder whose catalog offers
// the Quartz firmware 99.0, with its image.
bool MakeFirmwareResources(const QTemporaryDir& folder)
{
    const QDir root(folder.path());
    if (!QFile::link(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR "/Sensors"), root.filePath(QStringLiteral("Sensors"))) ||
        !root.mkpath(QStringLiteral("Firmware")))
        return false;
    QFile catalog(root.filePath(QStringLiteral("Firmware/versions.txt")));
    QFile image(root.filePath(QStringLiteral("Firmware/Quartz.hex")));
    if (!catalog.open(QIODevice::WriteOnly) || !image.open(QIODevice::WriteOnly))
        return false;
    catalog.write("# firmware offered to the road's devices\nQuartz.hex 99.0\n");
    // Eight bytes at address 0, and the end record.
    image.write(":080000000102030405060708D4\n:00000001FF\n");
    return true;
}

} // namespace

// Update: the progress dialog runs to the end and says the update completed;
// Cancel: the interface is left as it was. Either way the game goes on, and
// SIGTERM's shutdown deletes the registry.
TEST_F(GameRoadTest, AnOlderInterfaceIsOfferedItsFirmwareOverTheMainWindow)
{
    for (const bool update : {true, false}) {
        SCOPED_TRACE(update ? "update" : "cancel");
        QTemporaryDir resources;
        ASSERT_TRUE(MakeFirmwareResources(resources));
        GameRoad road(QStringLiteral(KINETRA_EMULATED_PATH), resources.path(), Artefacts(),
                      update ? QStringLiteral("firmware-update") : QStringLiteral("firmware-cancel"));
        road.SetEnvironment(QStringLiteral("KINETRA_EMULATED_PRODUCT"), QStringLiteral("12"));
        road.SetEnvironment(QStringLiteral("KINETRA_EMULATED_DEFERRED_RESCAN"), QStringLiteral("1"));
        ASSERT_TRUE(road.Start()) << road.Output().toStdString();
        ASSERT_TRUE(road.Command(QStringLiteral("plug")).value(QStringLiteral("ok")).toBool());

        ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNMessageBox"), 30000)) << road.Output().toStdString();
        const QString question = road.Dialog(QStringLiteral("KNMessageBox")).value(QStringLiteral("message")).toString();
        EXPECT_TRUE(question.startsWith(QLatin1String(kQuestion))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("99.0"))) << question.toStdString();
        road.Shot(QStringLiteral("question"));
        // The player clicks Update or Cancel.
        const QJsonObject button =
            road.Command(QStringLiteral("find ") + (update ? QStringLiteral("Update") : QStringLiteral("Cancel")));
        ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool());
        ASSERT_TRUE(road.Click(button.value(QStringLiteral("x")).toInt(), button.value(QStringLiteral("y")).toInt()));
        ASSERT_TRUE(road.WaitFor(
            [&](const QJsonObject&) {
                return !road.Dialog(QStringLiteral("KNMessageBox"))
                            .value(QStringLiteral("message"))
                            .toString()
                            .startsWith(QLatin1String(kQuestion));
            },
            20000))
            << "the question did not close: "
            << QJsonDocument(road.Command(QStringLiteral("dialogs"))).toJson().toStdString()
            << QJsonDocument(road.State()).toJson().left(3000).toStdString();

        if (update) {
            // The outcome: the completion message, or the failure's warning.
            QString outcome;
            ASSERT_TRUE(road.WaitFor(
                [&](const QJsonObject&) {
                    outcome = road.Dialog(QStringLiteral("KNMessageBox")).value(QStringLiteral("message")).toString();
                    if (outcome.isEmpty())
                        outcome = road.Dialog(QStringLiteral("KNWarningBox")).value(QStringLiteral("message")).toString();
                    return !outcome.isEmpty();
                },
                60000))
                << road.Output().toStdString();
            EXPECT_EQ(outcome.trimmed().toStdString(), "The firmware update has completed.");
            ASSERT_TRUE(road.WaitForDialog(QStringLiteral("KNMessageBox"), 20000));
            road.Shot(QStringLiteral("completed"));
            ASSERT_TRUE(road.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
        }
        ASSERT_TRUE(road.WaitForNoDialog(20000));
        // The game goes on with the interface's motion sensor.
        ASSERT_TRUE(road.WaitFor(
            [](const QJsonObject& s) {
                return Object(s, "indicator").value(QStringLiteral("showingSensor")).toBool() &&
                       Object(s, "record").value(QStringLiteral("enabled")).toBool();
            },
            20000))
            << road.Output().toStdString();
        ASSERT_NO_FATAL_FAILURE(AddPlayer(road, QStringLiteral("Ann")));
        EXPECT_TRUE(road.Dialog(QStringLiteral("KNMessageBox")).isEmpty()) << "asked once only";

        ASSERT_EQ(::kill(pid_t(road.GetPid()), SIGTERM), 0);
        EXPECT_EQ(road.WaitForExit(), 0) << road.Output().toStdString();
        const QString log = road.Log();
        EXPECT_TRUE(log.contains(QStringLiteral("Firmware registry deleted"))) << log.right(4000).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Shutdown done")));
        EXPECT_TRUE(log.contains(update ? QStringLiteral("Quartz\" upgrade is done")
                                        : QStringLiteral("Quartz\" upgrade was declined")))
            << log.right(4000).toStdString();
    }
}
