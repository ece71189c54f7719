/*
 * Owns the game controller and its toolbar actions and passes the window's calls on to them. The
 * constructor joins actions and controller and installs the profile picker; ConnectWindow then
 * routes the controller's notices to the window and its firmware dialogs. Most other methods
 * forward to the controller unchanged, while actions come from KNGameActions and the run export
 * from KNCsvExport.
 */
#include "Window/KNControllerLink.h"

#include "Dialogs/KNFirmwareUpdateDialogs.h"
#include "Dialogs/KNProfilePicker.h"
#include "Game/KNController.h"
#include "Game/KNCsvExport.h"
#include "Window/KNGameActions.h"
#include "Window/KinetraView.h"
#include "Window/MainWindow.h"

KNControllerLink::KNControllerLink(MainWindow& window, KinetraView& view)
    : m_controller(std::make_unique<KNController>(&window, &view)),
      m_actions(std::make_unique<KNGameActions>())
{
    // Both members exist by now; Attach connects the actions to the controller and registers them
    // as its controls.
    m_actions->Attach(*m_controller);
    // The profile button's picker, over the window and ended with it like
    // the window's other dialogs.
    MainWindow* owner = &window;
    // The opener keeps the bare window pointer, so the window must outlive the controller. It
    // blocks until the picker ends and gives the chosen profile's id, or a null id when the result
    // is negative.
    m_controller->SetProfilePickerOpener([owner](const QVector<QPair<QUuid, QString>>& icons,
                                                 const QUuid& currentTarget) {
        KNProfilePicker picker(icons, currentTarget, owner->GetQmlEngine(), owner);
        // The picker lives on the stack, so the connection that refers to it is dropped as soon as
        // exec returns.
        const QMetaObject::Connection joined = QObject::connect(owner, &MainWindow::ForceCloseDialogs,
                                                                &picker, [&picker] { picker.ForceClose(); });
        const int result = picker.exec();
        QObject::disconnect(joined);
        return result >= 0 ? picker.GetChosenProfileId() : QUuid();
    });
}

// Defined here because unique_ptr needs the complete controller and actions types to delete them.
// The actions go first, being declared last, and their destructor still calls the controller.
KNControllerLink::~KNControllerLink() = default;

// Call it once per window: these connections are not unique, so a second call would deliver each
// notice twice.
void KNControllerLink::ConnectWindow(MainWindow& window)
{
    QObject::connect(m_controller.get(), &KNController::ChangeStateOfToolBar, &window,
                     &MainWindow::UpdateToolState);
    // Queued, so the window reacts from the event loop after the controller's own sensor handling
    // has returned, not in the middle of it.
    QObject::connect(m_controller.get(), &KNController::MotionSensorDisconnected, &window,
                     &MainWindow::MotionSensorDisconnected, Qt::QueuedConnection);
    QObject::connect(m_controller.get(), &KNController::MotionSensorConnected, &window,
                     &MainWindow::MotionSensorConnected, Qt::QueuedConnection);
    QObject::connect(m_controller.get(), &KNController::ModifiedChanged, &window,
                     &MainWindow::GameModifiedChanged);
    // Directly: the answer is in the request when the registry's raise returns.
    KNFirmwareUpdateDialogs* firmware = &window.GetFirmwareDialogs();
    QObject::connect(m_controller.get(), &KNController::FirmwareUpdateRequest, firmware,
                     &KNFirmwareUpdateDialogs::ShowFirmwareUpdateRequest, Qt::DirectConnection);
    QObject::connect(m_controller.get(), &KNController::FirmwareUpdateStatus, firmware,
                     &KNFirmwareUpdateDialogs::ShowFirmwareUpdateStatus, Qt::DirectConnection);
}

QAction* KNControllerLink::GetAction(int key) const
{
    // Null for a key that KNGameActions did not make.
    return m_actions->GetAction(key);
}

bool KNControllerLink::IsMotionSensorAvailable() const
{
    return m_controller->IsMotionSensorAvailable();
}

bool KNControllerLink::HasMotionSensor() const
{
    return m_controller->HasMotionSensor();
}

QUuid KNControllerLink::MotionSensorId() const
{
    return m_controller->GetMotionSensorId();
}

KNProfile KNControllerLink::CurrentProfile() const
{
    // Returned by value, so the caller's profile does not follow a later change of the current
    // one.
    return m_controller->GetCurrentSet().CurrentProfile();
}

QUuid KNControllerLink::ProfileMeasurementId() const
{
    return m_controller->ProfileMeasurementId();
}

void KNControllerLink::Save(QDomElement& workspace)
{
    m_controller->Save(workspace);
}

void KNControllerLink::Load(const QDomElement& workspace)
{
    m_controller->Load(workspace);
}

void KNControllerLink::ApplyDefaultDocument()
{
    m_controller->ApplyDefaultDocument();
}

void KNControllerLink::Reset()
{
    m_controller->Reset();
}

void KNControllerLink::Reinitialize()
{
    m_controller->Reinitialize();
}

QString KNControllerLink::CurrentUserName() const
{
    return m_controller->CurrentUserName();
}

QStringList KNControllerLink::UserNames() const
{
    return m_controller->UserNames();
}

void KNControllerLink::AddUser(const QString& name)
{
    m_controller->AddUser(name);
}

void KNControllerLink::RenameUser(const QString& name)
{
    m_controller->RenameUser(name);
}

bool KNControllerLink::IsModified() const
{
    return m_controller->IsModified();
}

void KNControllerLink::SetModified()
{
    m_controller->SetModified();
}

bool KNControllerLink::HasRunsToExport() const
{
    // Asks the exporter, not the controller, so the answer comes from the same code that writes
    // the file.
    return KNCsvExport::HasRuns(*m_controller);
}

bool KNControllerLink::ExportCsv(const QString& path, QString* error) const
{
    return KNCsvExport::Export(*m_controller, path, error);
}
