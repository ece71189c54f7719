// Reads arbitrary XML as the "Workspace" element of a game document: the
// program's main window, with the real game behind it, made as start-up
// makes it (creators, hardware manager, repository, calculator, experiment
// control, the English texts and a new game from the built-in default
// document), gets a new game and then MainWindow::Load with the input's root
// element (KNControllerLink::Load and the game's "Controller" reader behind
// it). Checks what the player relies on: no crash; a current player always
// (the unknown one when the document names none); a current profile whose
// column is one of the game's and whose axes are finite and ordered; and the
// workspace the window then saves reads back into the same players, player,
// profile and connection flag.
// Run it with -detect_leaks=0: the window's QML engine keeps its objects in
// memory the in-run leak check does not scan; the seed replay tears the
// program down and checks for leaks at its end instead.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Datasheets/DatasheetManager.h"
#include "Document/KNDocumentManager.h"
#include "Documents/IDocumentExperiment.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "HardwareInterfaces/IHardwareSession.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Game/KNDefaultDocument.h"
#include "Game/KNProfile.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Startup/KinetraDocumentExperiment.h"
#include "Transports/UsbDriverMgrSet.h"
#include "Window/IWindowGame.h"
#include "Window/MainWindow.h"
#include "fakes/FakeMonotonicClock.h"
#include "support/OffscreenApplication.h"
#include "support/XmlMutator.h"

#include <QDir>
#include <QDomDocument>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Mutated as a document: byte mutations rarely keep the element well formed.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

using FuzzSupport::Check;

// The program's process-wide objects, made once in start-up order.
struct Program
{
    Program()
    {
        FuzzSupport::EnsureOffscreenApplication("WorkspaceLoadFuzz");
        QStandardPaths::setTestModeEnabled(true);
        Check(home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        SetSettingsApplicationName(QStringLiteral("WorkspaceLoadFuzz"));
        SetResourcePath(QDir(QStringLiteral(":/Resources")));
        Check(ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        DatasheetManager::Instance()->SetDatasheetFolder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR));
        Check(DatasheetManager::Instance()->SummarizeSensors() > 0);
        KinetraCreators::Register();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        NorvaHardware::CreateInstance(true, &clock, &noUsb);
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        GetCalcManager()->Reset();
        ZExperimentControl::Instance()->StartSubsystem();
        // Each new game is filled from the built-in default document, as
        // the program's main does it.
        KNWindowSeams seams;
        seams.applyDefaultDocument = [] { Check(KNDefaultDocument::LoadDefaultDocumentSettings()); };
        window = new MainWindow(QString(), std::move(seams));
        // The game's half of a document, handed the hardware manager made above.
        experiment = std::make_unique<KinetraDocumentExperiment>(Zuzer::GetZuzer(), Zuzer::GetHardwareSession());
        IDocumentExperiment::Install(experiment.get());
        documents = new KNDocumentManager(window);
        documents->SetShowProgress(false);
        window->SetDocumentManager(documents);
        documents->OpenStartDocument();
        unknown = ZResourceManager::GetInstance().GetString(11013);
    }
    // In shutdown order. The window's QML engine keeps its objects where the
    // leak check does not look: it must go before the process ends.
    ~Program()
    {
        delete documents;
        IDocumentExperiment::Install(nullptr);
        delete window;
        ZExperimentControl::Instance()->ShutdownSubsystem();
        DestroyCalcManager();
        NorvaHardware::DestroyInstance();
        ZDataRepository::DestroyInstance();
        KinetraCreators::Unregister();
        queue.reset();
    }

    QTemporaryDir home;
    FakeMonotonicClock clock;
    UsbDriverMgrSet noUsb{UsbDriverMgrCreators{}};
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    std::unique_ptr<KinetraDocumentExperiment> experiment;
    // Kept for the life of the process, as the program keeps them until it ends.
    MainWindow* window = nullptr;
    KNDocumentManager* documents = nullptr;
    QString unknown;
};

// What a saved workspace says about the game, less the run-parameter ids
// (each new game defines its own).
struct Saved
{
    QString currentUser;
    QString measurement;
    QString profile;
    QString connection;
    QMap<QString, QString> users;

    bool operator==(const Saved& other) const
    {
        return currentUser == other.currentUser && measurement == other.measurement &&
               profile == other.profile && connection == other.connection && users == other.users;
    }
};

Saved SaveWorkspace(MainWindow& window, QDomDocument& document)
{
    document = QDomDocument();
    QDomElement workspace = document.createElement(QStringLiteral("Workspace"));
    document.appendChild(workspace);
    window.Save(workspace);
    const QDomElement controller = workspace.firstChildElement(QStringLiteral("Controller"));
    Check(!controller.isNull());
    Saved saved;
    saved.currentUser = controller.attribute(QStringLiteral("CurrentUser"));
    saved.measurement = controller.attribute(QStringLiteral("CurrentMeasurement"));
    saved.profile = controller.attribute(QStringLiteral("CurrentProfileID"));
    saved.connection = controller.attribute(QStringLiteral("HasInitialConnection"));
    for (QDomElement user = controller.firstChildElement(QStringLiteral("UserName")); !user.isNull();
         user = user.nextSiblingElement(QStringLiteral("UserName"))) {
        Check(!saved.users.contains(user.attribute(QStringLiteral("Name"))));
        saved.users.insert(user.attribute(QStringLiteral("Name")), user.attribute(QStringLiteral("ID")));
    }
    return saved;
}

void CheckGame(const Program& program)
{
    IWindowGame* game = program.window->GetGame();
    Check(game != nullptr);
    const QString player = game->CurrentUserName();
    Check(!player.isEmpty());
    if (game->UserNames().isEmpty())
        Check(player == program.unknown);
    for (const QString& name : game->UserNames())
        Check(!name.isEmpty() && name != program.unknown);
    const KNProfile profile = game->CurrentProfile();
    Check(std::isfinite(profile.scaleXMin) && std::isfinite(profile.scaleXMax) &&
          std::isfinite(profile.scaleYMin) && std::isfinite(profile.scaleYMax));
    Check(profile.scaleXMin < profile.scaleXMax && profile.scaleYMin < profile.scaleYMax);
    Check(!game->ProfileMeasurementId().isNull());
    Check(ZDataRepository::Instance()->FindMeasurement(game->ProfileMeasurementId()) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Program* program = [] {
        auto* made = new Program;
        std::atexit([] { delete program; });
        return made;
    }();
    MainWindow& window = *program->window;

    QDomDocument input;
    input.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    // A document without a workspace gives the window a null element.
    const QDomElement workspace = input.documentElement();

    program->documents->NewDocument();
    window.Load(workspace);
    CheckGame(*program);

    QDomDocument first;
    const Saved saved = SaveWorkspace(window, first);
    program->documents->NewDocument();
    window.Load(first.documentElement());
    CheckGame(*program);
    QDomDocument second;
    Check(SaveWorkspace(window, second) == saved);
    return 0;
}
