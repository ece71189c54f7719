// A game's main.xml through the game's real open (zipped into a ".kn" file
// and opened by the game's document manager), with the data repository, the
// calculator and the experiment control reading their elements. Checks: no
// crash; a main.xml that does not parse or is not rooted in
// "KinetraExperiment" never opens and leaves the game as it was; one that is
// a game opens.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "support/GameDocumentOpen.h"
#include "support/XmlMutator.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Mutated as a document: byte mutations rarely keep main.xml well formed.
KINETRA_XML_CUSTOM_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "GameDocumentOpenFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = [] {
        QStandardPaths::setTestModeEnabled(true);
        auto* made = new QCoreApplication(argc, argv);
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        ZExperimentControl::Instance()->StartSubsystem();
        return made;
    }();
    Q_UNUSED(application);
    static FuzzSupport::GameDocumentOpener opener;
    if (!opener.IsReady())
        std::abort();
    const QByteArray mainXml(reinterpret_cast<const char*>(data), int(size));
    const FuzzSupport::GameOpenOutcome outcome = opener.Open(mainXml);
    if (!FuzzSupport::GameDocumentOpener::Holds(mainXml, outcome))
        std::abort();
    return 0;
}
