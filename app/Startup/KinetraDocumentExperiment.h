#pragma once

#include "Documents/IDocumentExperiment.h"

namespace Zuzer {
class IHardwareSession;
class IZuzer;
} // namespace Zuzer

// The document manager's reach into the live experiment: the namespace
// factory's number tables, the experiment control, the data repository, the
// calculation manager and the hardware manager, each only when it exists.
// The program installs one at start-up (IDocumentExperiment::Install) and
// removes it at shutdown. GUI thread.
class KinetraDocumentExperiment : public IDocumentExperiment
{
public:
    // The hardware manager it empties and the session whose rescan it holds
    // while a document is read; either may be null (nothing to do), and each
    // must outlive this object.
    KinetraDocumentExperiment(Zuzer::IZuzer* hardware, Zuzer::IHardwareSession* session)
        : m_hardware(hardware), m_session(session)
    {
    }

    void ClearNamespaces() override;
    void StopExperimentControl() override;
    void ResetRepository() override;
    void ResetCalculator() override;
    void ResetHardware() override;
    void SetDocumentLoading(bool loading) override;

private:
    Zuzer::IZuzer* m_hardware;
    Zuzer::IHardwareSession* m_session;
};
