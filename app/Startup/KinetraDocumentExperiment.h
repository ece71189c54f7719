#pragma once

#include "Documents/IDocumentExperiment.h"

// The document manager's reach into the live experiment: the namespace
// factory's number tables, the experiment control, the data repository, the
// calculation manager and the hardware manager, each only when it exists.
// The program installs one at start-up (IDocumentExperiment::Install) and
// removes it at shutdown. GUI thread.
class KinetraDocumentExperiment : public IDocumentExperiment
{
public:
    void ClearNamespaces() override;
    void StopExperimentControl() override;
    void ResetRepository() override;
    void ResetCalculator() override;
    void ResetHardware() override;
    void SetDocumentLoading(bool loading) override;
};
