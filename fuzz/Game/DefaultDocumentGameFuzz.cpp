// Reads arbitrary "SubSystems" documents as the game's configuration, with
// no repository and no hardware manager, and checks what the game relies
// on: no crash, every profile's axes finite and ordered, the current set
// one of the sets read (or the previous one when none was read).
#include "Game/KNController.h"

#include <QApplication>
#include <QDomDocument>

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
    // The controller's user menu is a widget.
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    Q_UNUSED(offscreen);

    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    KNController controller;
    controller.ReadGameConfiguration(document.documentElement());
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
    return 0;
}
