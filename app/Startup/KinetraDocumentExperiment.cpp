#include "Startup/KinetraDocumentExperiment.h"

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "HardwareInterfaces/IHardwareSession.h"
#include "HardwareInterfaces/IZuzer.h"

void KinetraDocumentExperiment::ClearNamespaces()
{
    // Stopping the factory empties its tables of numbers in use and released.
    Namespaces::ZNamespaceFactory::Instance()->StopSubsystem();
}

void KinetraDocumentExperiment::StopExperimentControl()
{
    ZExperimentControl* control = ZExperimentControl::Instance();
    control->StopSubsystem();
    // Emptied, the control is at once ready for the next document: its
    // settings, the run names and the hardware's events.
    control->StartSubsystem();
}

void KinetraDocumentExperiment::ResetRepository()
{
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->ResetForNewExperiment();
}

void KinetraDocumentExperiment::ResetCalculator()
{
    if (ZCalcManager* calculator = GetCalcManager())
        calculator->Reset();
}

void KinetraDocumentExperiment::ResetHardware()
{
    if (m_hardware)
        m_hardware->RemoveAllInterfaces();
}

void KinetraDocumentExperiment::SetDocumentLoading(bool loading)
{
    // Only the hold changes: whether unplaced sensors are dropped is the
    // hardware's own business.
    if (m_session)
        m_session->SetRescanHold(loading);
}
