// Reads arbitrary "SubSystems" documents as the game's configuration, with
// no repository and no hardware manager, then their "Controller" element as
// a document's workspace gives it to the game; an input that starts as a zip
// ("PK") is read as a default document file instead, its main.xml taken out
// of the archive as at start-up. Checks what the game relies on: no crash,
// every profile's axes finite and ordered, the current set one of the sets
// read (or the previous one when none was read), and after the workspace a
// current player and a current profile with usable axes.
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckProfile(const KNProfile& profile)
{
    if (!std::isfinite(profile.scaleXMin) || !std::isfinite(profile.scaleXMax) ||
        !std::isfinite(profile.scaleYMin) || !std::isfinite(profile.scaleYMax) ||
        !(profile.scaleXMin < profile.scaleXMax) || !(profile.scaleYMin < profile.scaleYMax))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // The game runs in a GUI application, as in the program.
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    Q_UNUSED(offscreen);

    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    KNController controller;
    QDomDocument document;
    if (bytes.startsWith("PK")) {
        static QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/Kinetra.ini");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
        file.close();
        if (!controller.LoadGameConfigurationFrom(path))
            return 0;
    } else {
        if (!document.setContent(bytes))
            return 0;
        controller.ReadGameConfiguration(document.documentElement());
    }
    for (const KNProfileSet& set : controller.GetProfileSets()) {
        for (const KNProfile& profile : set.GetPositionProfiles())
            CheckProfile(profile);
        for (const KNProfile& profile : set.GetVelocityProfiles())
            CheckProfile(profile);
        if (set.GetCurrentIndex() != 0 || !set.IsPositionChosen())
            std::abort();
    }
    if (!controller.GetProfileSets().empty() &&
        controller.GetCurrentSet().GetId() != controller.GetProfileSets().front().GetId())
        std::abort();
    CheckProfile(controller.GetCurrentSet().CurrentProfile());

    // The workspace of a document: its controller element, when it has one.
    if (document.documentElement().firstChildElement(QStringLiteral("Controller")).isNull())
        return 0;
    controller.Load(document.documentElement());
    if (controller.CurrentUserName().isEmpty())
        std::abort();
    CheckProfile(controller.GetCurrentSet().CurrentProfile());
    return 0;
}
