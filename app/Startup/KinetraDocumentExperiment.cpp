#include "Startup/KinetraDocumentExperiment.h"

#include "Calculator/CalcManagerAccess.h"
#include "Calculator/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Hardware/NorvaHardware.h"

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
    if (NorvaHardware* hardware = NorvaHardware::Instance())
        hardware->RemoveAllInterfaces();
}

void KinetraDocumentExperiment::SetDocumentLoading(bool loading)
{
    NorvaHardware* hardware = NorvaHardware::Instance();
    if (!hardware)
        return;
    if (loading)
        hardware->SetRescanFlags(true, hardware->IsDiscardUnplaced());
    else
        hardware->SetRescanHold(false);
}
