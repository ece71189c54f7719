#include "Window/KNControllerLink.h"

#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "Foundation/ZResourceManager.h"
#include "Game/KNController.h"
#include "Window/KinetraView.h"
#include "Window/MainWindow.h"

#include <QDebug>

KNControllerLink::KNControllerLink(MainWindow& window, KinetraView& view)
    : m_controller(std::make_unique<KNController>()), m_view(view)
{
    Q_UNUSED(window);
}

KNControllerLink::~KNControllerLink() = default;

void KNControllerLink::ConnectWindow(MainWindow&)
{
    // The controller raises no toolbar or sensor notices yet.
}

QAction* KNControllerLink::GetAction(int) const
{
    return nullptr;
}

bool KNControllerLink::IsMotionSensorAvailable() const
{
    ZDataRepository* repository = ZDataRepository::Instance();
    const QUuid position = m_controller->GetCurrentSet().GetPositionId();
    if (!repository || position.isNull())
        return false;
    ZData::ISensorMeasurement* measurement =
        ZDataSourceKinds::Sensor(repository->FindSensorMeasurement(position));
    return measurement && measurement->GetHardwareMeasurement();
}

QUuid KNControllerLink::MotionSensorId() const
{
    return m_controller->GetCurrentSet().GetId();
}

KNProfile KNControllerLink::CurrentProfile() const
{
    return m_controller->GetCurrentSet().CurrentProfile();
}

QUuid KNControllerLink::ProfileMeasurementId() const
{
    return m_controller->GetCurrentSet().CurrentProfile().DependentAxisId;
}

void KNControllerLink::Save(QDomElement&)
{
    qDebug() << "The game keeps no element of its own in the document yet";
}

void KNControllerLink::Load(const QDomElement&) {}

void KNControllerLink::ApplyDefaultDocument()
{
    m_userName = ZResourceManager::GetInstance().GetString(11013);
    m_controller->LoadGameConfiguration();
    m_view.BuildScene();
    m_view.ShowProfile(m_controller->GetCurrentSet().CurrentProfile(), QUuid(),
                       Namespaces::ZNumberedObjectID::Null());
}

void KNControllerLink::Reset()
{
    m_hasMotionSensor = false;
}

void KNControllerLink::Reinitialize()
{
    m_modified = false;
    m_view.BuildScene();
}

void KNControllerLink::AddUser(const QString& name)
{
    if (!m_userNames.contains(name))
        m_userNames << name;
    m_userName = name;
    m_modified = true;
}

void KNControllerLink::RenameUser(const QString& name)
{
    const int index = m_userNames.indexOf(m_userName);
    if (index >= 0)
        m_userNames[index] = name;
    else
        m_userNames << name;
    m_userName = name;
    m_modified = true;
}
