#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"

#include <QUuid>

struct KNProfile;

// What the game controller asks of the game view. The view lives above the
// game (it draws the line graph and the digit meters), so the controller
// sees it only through this interface; the main window hands the real view
// in, tests a recorder.
class IKinetraView
{
public:
    virtual ~IKinetraView() = default;

    // Creates or re-lays the scene: graph, digit meters, divider, logo and
    // the hidden count-down clock.
    virtual void BuildScene() = 0;
    // Empties the scene and forgets its items, before the live experiment
    // they show is emptied; BuildScene makes them again.
    virtual void ClearScene() = 0;
    // Shows the profile's target beside the run's live measurement, and gives
    // the digit meters the run's measurement and the score source.
    virtual void ShowProfile(const KNProfile& profile, const QUuid& scoreSourceId,
                             const Namespaces::ZNumberedObjectID& runId) = 0;
    // The controller's ProfileChanged, passed on to whoever watches the view.
    virtual void RelayProfileChanged(const KNProfile& profile) = 0;
};
