#pragma once

// What the document manager empties before another document is created or
// read, and the hardware's hold while one is read: the application installs
// one object that reaches the owners (the namespace factory, the experiment
// control, the data repository, the calculator, the hardware manager). With
// none installed the documents touch nothing but their files. GUI thread.
class IDocumentExperiment
{
public:
    virtual ~IDocumentExperiment() = default;

    virtual void ClearNamespaces() = 0;
    virtual void StopExperimentControl() = 0;
    virtual void ResetRepository() = 0;
    virtual void ResetCalculator() = 0;
    virtual void ResetHardware() = 0;
    // Held while a document is read: the hardware does not rescan its devices.
    virtual void SetDocumentLoading(bool loading) = 0;

    // The installed object (not owned), or null.
    static void Install(IDocumentExperiment* experiment);
    static IDocumentExperiment* Installed();
};
