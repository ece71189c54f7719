#pragma once

class DatasheetManager;

// Fills every creator registry of the framework, so that the lower
// subsystems can build what the higher ones implement: the data store's
// datasheet lookup, the kinds of data source and the run transports the
// repository builds, the interface models and sensors the hardware
// manager builds, and the display the plot library gives a curve fit. The
// program calls Register once at start-up, before it creates the hardware
// manager and the data repository, and Unregister after both are gone. GUI
// thread.
class KinetraCreators
{
public:
    // The interfaces and sensors read the given datasheet set (null: the
    // process-wide one, which the data store's lookup always answers from).
    // Registering again replaces the creators with equal ones.
    static void Register(DatasheetManager* datasheets = nullptr);
    // Empties every registry Register filled, the datasheet lookup included.
    static void Unregister();
};
