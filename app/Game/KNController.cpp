#include "Game/KNController.h"

#include "DataSources/ZClockTimerMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/ZResourceManager.h"
#include "Game/KNDefaultDocument.h"
#include "Game/KNProfileReader.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

constexpr int kTimerNameText = 11021;
constexpr double kGameTimerPeriod = 0.05;

QUuid IdAttribute(const QDomElement& element, const QString& name)
{
    return QUuid(element.attribute(name));
}

} // namespace

KNController::KNController(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<KNProfile>("KNProfile");
}

KNController::~KNController() = default;

void KNController::LoadGameConfiguration()
{
    LoadGameConfigurationFrom(KNDefaultDocument::ResourcePath());
}

bool KNController::LoadGameConfigurationFrom(const QString& archivePath)
{
    QDomDocument document;
    if (!KNDefaultDocument::ReadDocument(archivePath, document))
        return false;
    ReadGameConfiguration(document.documentElement());
    return true;
}

void KNController::ReadGameConfiguration(const QDomElement& root)
{
    m_profileSets.clear();

    const QDomElement position = root.firstChildElement(QStringLiteral("PositionScore"));
    m_positionScoreId = IdAttribute(position, QStringLiteral("PositionScoreID"));
    m_initialPositionId = IdAttribute(position, QStringLiteral("InitialPositionID"));
    m_initialPositionUed = IdAttribute(position, QStringLiteral("InitialPositionUED"));
    const QDomElement velocity = root.firstChildElement(QStringLiteral("VelocityScore"));
    m_velocityScoreId = IdAttribute(velocity, QStringLiteral("VelocityScoreID"));
    m_initialVelocityId = IdAttribute(velocity, QStringLiteral("InitialVelocityID"));
    m_initialVelocityUed = IdAttribute(velocity, QStringLiteral("InitialVelocityUED"));

    const QDomElement time = root.firstChildElement(QStringLiteral("Time"));
    m_time10SecondsId = IdAttribute(time, QStringLiteral("Time10SecondsID"));
    m_time5SecondsId = IdAttribute(time, QStringLiteral("Time5Seconds"));
    if (ZData::IRepository* repository = ZDataRepository::Instance()) {
        // A timer whose id is missing too would be one nobody can find.
        if (!m_time10SecondsId.isNull() && !repository->FindMeasurement(m_time10SecondsId))
            CreateGameTimer(m_time10SecondsId, 10.0);
        if (!m_time5SecondsId.isNull() && !repository->FindMeasurement(m_time5SecondsId))
            CreateGameTimer(m_time5SecondsId, 5.0);
    }

    for (QDomElement set = root.firstChildElement(QStringLiteral("ProfileSet")); !set.isNull();
         set = set.nextSiblingElement(QStringLiteral("ProfileSet"))) {
        std::vector<KNProfile> positionProfiles;
        std::vector<KNProfile> velocityProfiles;
        for (QDomElement element = set.firstChildElement(QStringLiteral("Profile")); !element.isNull();
             element = element.nextSiblingElement(QStringLiteral("Profile"))) {
            int type = 0;
            const KNProfile profile = KNProfileReader::Read(element, type);
            (type == KNProfileReader::kPositionProfileType ? positionProfiles : velocityProfiles)
                .push_back(profile);
        }
        m_profileSets.emplace_back(IdAttribute(set, QStringLiteral("ProfileSetId")),
                                   std::move(positionProfiles), std::move(velocityProfiles));
    }
    if (!m_profileSets.empty())
        m_currentSet = m_profileSets.front();
}

void KNController::CreateGameTimer(const QUuid& id, double seconds)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository || id.isNull())
        return;
    auto timer = std::make_unique<ZClockTimerMeasurement>(id, false, true);
    timer->SetLongName(ZResourceManager::GetInstance().GetString(kTimerNameText));
    timer->SetPeriod(kGameTimerPeriod);
    QUuid dataSet;
    timer->AddTimerDataSet(dataSet, QStringLiteral("Set #%1"), seconds);
    repository->AddDataSource(std::move(timer));
}
