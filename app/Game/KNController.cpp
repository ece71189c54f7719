#include "Game/KNController.h"

#include "DataSources/ZClockTimerMeasurement.h"
#include "DataSources/ZSensorMeasurement.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/Values/ZPhysicalQuantity.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControlEventArgs.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Firmware/IFirmwareRegistry.h"
#include "Foundation/ZExperimentUIDManager.h"
#include "Foundation/ZResourceManager.h"
#include "Game/IKinetraView.h"
#include "Game/KNDefaultDocument.h"
#include "Game/KNHighScoreTable.h"
#include "Game/KNProfileReader.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceEventArgs.h"
#include "HardwareInterfaces/SensorEventArgs.h"
#include "HardwareInterfaces/ZuzerInstance.h"
#include "Plot/ZMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QIcon>
#include <QSignalBlocker>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Texts by id.
constexpr int kRunNameText = 11008;
constexpr int kTimerNameText = 11021;
constexpr int kUnknownText = 11013;
constexpr int kRecordTip = 10057;
constexpr int kStopTip = 10058;
// "No Motion Sensor was found. Please connect ...": why Record is disabled.
constexpr int kNoSensorTip = 11025;
constexpr int kUserTip = 11028;
constexpr int kNewUserTip = 11029;
constexpr int kMeasurementTip = 11030;
constexpr int kPickProfileTip = 11031;
constexpr int kEditUserText = 11010;
constexpr int kSnapshotTip = 10037;
constexpr int kShareTip = 10048;

constexpr double kGameTimerPeriod = 0.05;
constexpr int kRunGroup = 1;
constexpr int kUserEnteredGroup = 2;
constexpr int kContinuousMode = 1;
constexpr int kRunParameterAttributes = 1;

const QString kController = QStringLiteral("Controller");
const QString kUserNameElement = QStringLiteral("UserName");

QString Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

// A player's name as the text of a button or menu entry: an ampersand there
// marks a shortcut letter, so one the player typed is doubled to be shown.
QString ActionText(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QUuid IdAttribute(const QDomElement& element, const QString& name)
{
    return QUuid(element.attribute(name));
}

ZData::IDataMeasurement* FindMeasurement(const QUuid& id)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    return repository && !id.isNull()
               ? dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(id))
               : nullptr;
}

// The run's data set of the source, or null.
ZData::IDataInfo* RunDataSet(const QUuid& sourceId, int run)
{
    ZData::IDataMeasurement* source = FindMeasurement(sourceId);
    return source && run > 0 ? source->FindDataSetInfo(kRunGroup, run) : nullptr;
}

// The number of values of a data set; -1 without one.
qint64 CountOf(ZData::IDataInfo* dataSet)
{
    ZData::IDataRead* read = dataSet ? dataSet->GetDataRead() : nullptr;
    return read ? qint64(read->GetDataCount()) : -1;
}

ZData::IDataParameterControl* Parameters()
{
    return ZDataParameterManager::Instance();
}

// Icon of an action: the file for the normal mode and, when the path has an
// extension, the "_Disabled.ico" file beside it for the disabled mode.
QIcon MakeActionIcon(const QString& path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    const QString disabled = KNController::DisabledIconPath(path);
    if (!disabled.isEmpty())
        icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace

QString KNController::Braced(const QUuid& id)
{
    return id.toString(QUuid::WithBraces);
}

QString KNController::DisabledIconPath(const QString& path)
{
    const int dot = path.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.left(dot) + QStringLiteral("_Disabled.ico");
}

KNController::KNController(QObject* mainWindow, IKinetraView* view)
    : QObject(mainWindow), m_mainWindow(mainWindow), m_view(view)
{
    qRegisterMetaType<KNProfile>("KNProfile");
    // A reading tool without widgets has no menu to show.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        auto* menu = new ZMenu();
        menu->SetShowPointer(true);
        m_nameMenu = menu;
        connect(m_nameMenu, &QMenu::aboutToShow, this, &KNController::PopulateNameSelector);
    }
    CreateActions();
    if (m_view)
        connect(this, &KNController::ProfileChanged, this,
                [this](const KNProfile& profile) { m_view->RelayProfileChanged(profile); });

    if (Zuzer::IZuzer* hardware = Zuzer::GetZuzer()) {
        hardware->InterfaceAdded.AddHandler(MakeDelegate(this, &KNController::OnInterfaceAdded));
        hardware->SensorAdded.AddHandler(MakeDelegate(this, &KNController::OnSensorAdded));
        hardware->SensorRemoved.AddHandler(MakeDelegate(this, &KNController::OnSensorRemoved));
        hardware->SensorConnected.AddHandler(MakeDelegate(this, &KNController::OnSensorConnected));
        hardware->SensorMeasurementsAdded.AddHandler(
            MakeDelegate(this, &KNController::OnSensorMeasurementsAdded));
        // A sensor with recorded data outlives its device: the hardware keeps
        // it and tells only that it was disconnected. The game loses it all
        // the same, but waits for that sensor to come back.
        hardware->SensorDisconnected.AddHandler(MakeDelegate(this, &KNController::OnSensorDisconnected));
    }
    if (IFirmwareRegistry* registry = IFirmwareRegistry::GetInstalled()) {
        registry->UpgradeRequested.AddHandler(MakeDelegate(this, &KNController::OnFirmwareUpgradeRequest));
        registry->UpgradeStatus.AddHandler(MakeDelegate(this, &KNController::OnFirmwareUpgradeStatus));
    }
}

KNController::~KNController()
{
    StopScorePoll();
    for (auto& entry : m_actions) {
        entry.second->setMenu(nullptr);
        delete entry.second;
    }
    m_actions.clear();
    delete m_nameMenu;
}

void KNController::CreateActions()
{
    const auto make = [this](int key) {
        auto* action = new QAction();
        m_actions[key] = action;
        return action;
    };
    QAction* picker = make(ProfilePickerAction);
    picker->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/PickProfile.ico")));
    connect(picker, &QAction::triggered, this, &KNController::ShowProfilePicker);

    QAction* record = make(RecordAction);
    QIcon recordIcon;
    recordIcon.addFile(QStringLiteral(":/Resources/Images/AppRecord.ico"), QSize(), QIcon::Normal,
                       QIcon::Off);
    recordIcon.addFile(QStringLiteral(":/Resources/Images/AppRecordStop.ico"), QSize(), QIcon::Active,
                       QIcon::On);
    recordIcon.addFile(QStringLiteral(":/Resources/Images/AppRecordDisabled.ico"), QSize(), QIcon::Disabled,
                       QIcon::Off);
    record->setIcon(recordIcon);
    record->setCheckable(true);
    record->setEnabled(false);
    connect(record, &QAction::toggled, this, &KNController::SlotRecord);
    // A disabled Record says why in its tool tip; enabled again, it names
    // what a press does.
    connect(record, &QAction::changed, this, [this, record] {
        const QString hint = Text(kNoSensorTip);
        if (!record->isEnabled())
            record->setToolTip(hint);
        else if (record->toolTip() == hint)
            record->setToolTip(Text(record->isChecked() ? kStopTip : kRecordTip));
    });

    QAction* user = make(UserNameAction);
    user->setEnabled(false);
    if (m_nameMenu)
        user->setMenu(m_nameMenu);

    QAction* measurement = make(MeasurementAction);
    measurement->setCheckable(true);
    measurement->setChecked(true);
    connect(measurement, &QAction::triggered, this, &KNController::SlotPickMeasurement);

    make(NewUserAction)->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/NewUser.ico")));
    make(SnapshotAction)->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/AppSnapshot.ico")));
    make(ShareAction)->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/AppShare.ico")));
    make(RenameUserAction);
    RetranslateUi();
    user->setText(Text(kUnknownText));
}

void KNController::RetranslateUi()
{
    const ZExperimentControl* control = ZExperimentControl::GetCurrent();
    GetAction(RecordAction)->setToolTip(Text(control && control->IsSampling() ? kStopTip : kRecordTip));
    GetAction(UserNameAction)->setToolTip(Text(kUserTip));
    GetAction(ProfilePickerAction)->setToolTip(Text(kPickProfileTip));
    GetAction(NewUserAction)->setToolTip(Text(kNewUserTip));
    GetAction(RenameUserAction)->setText(Text(kEditUserText));
    GetAction(SnapshotAction)->setToolTip(Text(kSnapshotTip));
    GetAction(ShareAction)->setToolTip(Text(kShareTip));
    GetAction(MeasurementAction)->setToolTip(Text(kMeasurementTip));
    UpdateMeasurementText();
}

QAction* KNController::GetAction(int key) const
{
    const auto found = m_actions.find(key);
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu* KNController::GetUserMenu() const
{
    return m_nameMenu;
}

QString KNController::UserNameActionText() const
{
    return GetAction(UserNameAction)->text();
}

void KNController::SetUserNameActionText(const QString& text)
{
    GetAction(UserNameAction)->setText(text);
}

void KNController::ApplyUserNameToAction()
{
    QAction* user = GetAction(UserNameAction);
    user->setText(ActionText(m_userName));
    user->setEnabled(!m_users.isEmpty());
}

// ---- configuration ----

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

void KNController::SubscribeToExperimentControl()
{
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent())
        control->StateChanged.AddHandler(MakeDelegate(this, &KNController::OnExperimentControlEvent));
}

void KNController::ReadGameConfiguration(const QDomElement& root)
{
    SubscribeToExperimentControl();
    m_profileSets.clear();

    const QDomElement position = root.firstChildElement(QStringLiteral("PositionScore"));
    m_positionScoreId = IdAttribute(position, QStringLiteral("PositionScoreID"));
    m_initialPositionId = IdAttribute(position, QStringLiteral("InitialPositionID"));
    m_initialPositionUed = IdAttribute(position, QStringLiteral("InitialPositionUED"));
    const QDomElement velocity = root.firstChildElement(QStringLiteral("VelocityScore"));
    m_velocityScoreId = IdAttribute(velocity, QStringLiteral("VelocityScoreID"));
    m_initialVelocityId = IdAttribute(velocity, QStringLiteral("InitialVelocityID"));
    m_initialVelocityUed = IdAttribute(velocity, QStringLiteral("InitialVelocityUED"));
    // The document's formulas read the reference sensor's columns.
    m_boundPositionId = m_initialPositionId;
    m_boundVelocityId = m_initialVelocityId;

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
    if (m_view)
        m_view->BuildScene();
}

void KNController::CreateGameTimer(const QUuid& id, double seconds)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!repository || id.isNull())
        return;
    auto timer = std::make_unique<ZClockTimerMeasurement>(id, false, true);
    timer->SetLongName(Text(kTimerNameText));
    timer->SetPeriod(kGameTimerPeriod);
    QUuid dataSet;
    timer->AddTimerDataSet(dataSet, QStringLiteral("Set #%1"), seconds);
    repository->AddDataSource(std::move(timer));
}

// ---- document life cycle ----

void KNController::Reset()
{
    StopScorePoll();
    m_users.clear();
    m_hasMotionSensor = false;
    m_motionSensorLost = false;
    m_userName = Text(kUnknownText);
    m_userId = QUuid();
    m_currentSet.SelectPosition();
    QAction* user = GetAction(UserNameAction);
    user->setText(ActionText(m_userName));
    user->setEnabled(false);
    if (m_nameMenu)
        m_nameMenu->clear();
    MarkModified(false);
    // The graph and meters read the experiment that is about to be emptied.
    if (m_view)
        m_view->ClearScene();
}

void KNController::Reinitialize()
{
    SubscribeToExperimentControl();
    DefineRunParameters();
    if (m_view)
        m_view->BuildScene();
    m_userName = Text(kUnknownText);
    Refresh();
    MarkModified(false);
}

void KNController::ApplyDefaultDocument()
{
    m_userName = Text(kUnknownText);
    LoadGameConfiguration();
    DefineRunParameters();
    Refresh();
}

void KNController::MarkModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit ModifiedChanged(modified);
}

void KNController::Save(QDomElement& parent)
{
    MarkModified(false);
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(kController);
    const KNProfile profile = m_currentSet.CurrentProfile();
    element.setAttribute(QStringLiteral("CurrentUser"), m_userName);
    element.setAttribute(QStringLiteral("CurrentMeasurement"), Braced(profile.DependentAxisId));
    element.setAttribute(QStringLiteral("CurrentProfileID"), Braced(profile.UedId));
    element.setAttribute(QStringLiteral("NameID"), Braced(m_nameId));
    element.setAttribute(QStringLiteral("MeasurementID"), Braced(m_measurementId));
    element.setAttribute(QStringLiteral("ProfileID"), Braced(m_profileId));
    element.setAttribute(QStringLiteral("HasInitialConnection"), m_hasMotionSensor ? 1 : 0);
    for (auto user = m_users.cbegin(); user != m_users.cend(); ++user) {
        QDomElement child = document.createElement(kUserNameElement);
        child.setAttribute(QStringLiteral("Name"), user.key());
        child.setAttribute(QStringLiteral("ID"), Braced(user.value()));
        element.appendChild(child);
    }
    parent.appendChild(element);
}

void KNController::Load(const QDomElement& parent)
{
    const QDomElement element = parent.firstChildElement(kController);
    if (element.isNull())
        return;
    const QString unknown = Text(kUnknownText);
    LoadGameConfiguration();
    SubscribeToExperimentControl();

    m_userName = element.attribute(QStringLiteral("CurrentUser"), unknown);
    if (m_userName.isEmpty())
        m_userName = unknown;

    const QUuid measurement = IdAttribute(element, QStringLiteral("CurrentMeasurement"));
    if (!measurement.isNull()) {
        for (const KNProfileSet& set : m_profileSets) {
            if (set.GetPositionId() == measurement || set.GetVelocityId() == measurement) {
                m_currentSet = set;
                m_currentSet.SelectPosition();
                if (set.GetPositionId() != measurement)
                    m_currentSet.ToggleMeasurement();
                break;
            }
        }
    }
    // The document's formulas read what was chosen when it was saved, which
    // need not be the first profile: they are bound from there.
    const QUuid readPosition = FormulaTarget(true);
    const QUuid readVelocity = FormulaTarget(false);
    m_boundPositionId = FormulaMeasurement(true);
    m_boundVelocityId = FormulaMeasurement(false);
    BindMeasurements();

    bool byIndex = false;
    if (element.hasAttribute(QStringLiteral("CurrentProfile"))) {
        const int index = element.attribute(QStringLiteral("CurrentProfile")).toInt(&byIndex, 10);
        if (byIndex)
            m_currentSet.RestoreProfileByIndex(index);
    }
    if (!byIndex)
        m_currentSet.RestoreProfileById(IdAttribute(element, QStringLiteral("CurrentProfileID")));
    m_currentSet.ApplyProfileTargets(readPosition, readVelocity);
    m_currentSet.ApplyMeasurementVisibility();

    // The document's run parameters take the place of the ones defined for
    // the emptied game, which would otherwise be saved beside them at every
    // save. A damaged id, or one the document does not define, keeps the run
    // parameter defined for this document.
    ZDataParameterManager* manager = ZDataParameterManager::Instance();
    const ZParameterGroup* group = manager ? manager->GetGroup() : nullptr;
    for (const auto& [name, id] : {std::make_pair(QStringLiteral("NameID"), &m_nameId),
                                   std::make_pair(QStringLiteral("MeasurementID"), &m_measurementId),
                                   std::make_pair(QStringLiteral("ProfileID"), &m_profileId)}) {
        const QUuid read = IdAttribute(element, name);
        if (read.isNull() || read == *id)
            continue;
        const bool defined = group && group->FindDefinition(read);
        if (!defined && !id->isNull())
            continue;
        if (defined && !id->isNull())
            manager->RemoveParameterDefinition(*id);
        *id = read;
    }
    m_hasMotionSensor =
        element.attribute(QStringLiteral("HasInitialConnection"), QStringLiteral("1")).toInt() != 0;

    m_users.clear();
    for (QDomElement user = element.firstChildElement(kUserNameElement); !user.isNull();
         user = user.nextSiblingElement(kUserNameElement)) {
        const QString name = user.attribute(QStringLiteral("Name"));
        if (name.isEmpty() || name == unknown)
            continue;
        QUuid id = IdAttribute(user, QStringLiteral("ID"));
        // Players without an id would share the null id in the high scores.
        if (id.isNull())
            id = ZExperimentUIDManager::Instance().CreateUID();
        m_users.insert(name, id);
    }
    if (m_users.isEmpty())
        m_userName = unknown;
    m_userId = m_users.value(m_userName);
    ApplyUserNameToAction();
    {
        const QSignalBlocker blocker(GetAction(MeasurementAction));
        GetAction(MeasurementAction)->setChecked(m_currentSet.IsPositionChosen());
    }
    RaiseProfileChanged();
    Refresh();
    m_modified = false;
}

// ---- players ----

void KNController::AddUser(const QString& name)
{
    const QString unknown = Text(kUnknownText);
    if (name.isEmpty() || name == unknown || m_users.contains(name))
        return;
    MarkModified(true);
    const QUuid id = ZExperimentUIDManager::Instance().CreateUID();
    if (m_users.isEmpty()) {
        // The first player takes the runs made before anyone was named.
        if (ZData::IDataParameterControl* parameters = Parameters(); parameters && !m_nameId.isNull()) {
            for (uint32_t run : parameters->FindRuns({{m_nameId, unknown}}))
                parameters->SetRunParameterValue(run, m_nameId, name);
        }
        const KNProfile profile = m_currentSet.CurrentProfile();
        QList<uint32_t> runs = FindPlayerRuns(profile.DependentAxisId, profile.UedId, name);
        // The newest complete one counts.
        std::reverse(runs.begin(), runs.end());
        for (uint32_t run : runs) {
            if (AddHighScoreWith(int(run), name, id, profile.DependentAxisId, profile.UedId, ScoreSourceId()))
                break;
        }
    }
    m_users.insert(name, id);
    const QString previous = m_userName;
    m_userName = name;
    m_userId = id;
    ApplyUserNameToAction();
    Refresh();
    if (previous == unknown)
        NameRunAfterUser();
}

void KNController::RenameUser(const QString& newName)
{
    if (newName.isEmpty() || newName == Text(kUnknownText) || m_users.contains(newName))
        return;
    MarkModified(true);
    const QString oldName = m_userName;
    if (ZData::IDataParameterControl* parameters = Parameters(); parameters && !m_nameId.isNull()) {
        for (uint32_t run : parameters->FindRuns({{m_nameId, oldName}})) {
            parameters->SetRunParameterValue(run, m_nameId, newName);
            RenameRunAfterUser(*parameters, run, oldName, newName);
        }
    }
    QUuid id = m_users.value(oldName);
    if (id.isNull())
        id = ZExperimentUIDManager::Instance().CreateUID();
    m_users.remove(oldName);
    m_userName = newName;
    m_userId = id;
    m_users.insert(newName, id);
    ApplyUserNameToAction();
    for (const std::vector<KNProfile>* list :
         {&m_currentSet.GetPositionProfiles(), &m_currentSet.GetVelocityProfiles()}) {
        for (const KNProfile& profile : *list) {
            if (!profile.DependentAxisId.isNull() &&
                !FindPlayerRuns(profile.DependentAxisId, profile.UedId, newName).isEmpty())
                RenameUserInHighScores(profile.DependentAxisId, profile.UedId);
        }
    }
    Refresh();
}

void KNController::RenameRunAfterUser(const ZData::IDataParameterControl& parameters, uint32_t run,
                                      const QString& oldName, const QString& newName)
{
    QVariant measured;
    QVariant target;
    if (parameters.GetRunParameterValue(measured, run, m_measurementId) != 0 ||
        parameters.GetRunParameterValue(target, run, m_profileId) != 0)
        return;
    ZData::IDataInfo* dataSet = RunDataSet(QUuid(measured.toString()), int(run));
    const ZData::IDataMeasurement* targetColumn = FindMeasurement(QUuid(target.toString()));
    if (!dataSet || !targetColumn)
        return;
    // Only the name the game gave the run: a name the player typed stays.
    const QString targetName = targetColumn->GetLongName();
    if (dataSet->GetName() == Text(kRunNameText).arg(oldName, targetName))
        dataSet->SetName(Text(kRunNameText).arg(newName, targetName));
}

void KNController::SlotPickUserName()
{
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    MarkModified(true);
    m_userName = entry->data().toString();
    m_userId = m_users.value(m_userName);
    GetAction(UserNameAction)->setText(ActionText(m_userName));
    Refresh();
}

void KNController::PopulateNameSelector()
{
    if (!m_nameMenu)
        return;
    QAction* rename = GetAction(RenameUserAction);
    m_nameMenu->removeAction(rename);
    m_nameMenu->clear();
    m_nameMenu->addAction(rename);
    m_nameMenu->addSeparator();
    QStringList names = m_users.keys();
    std::sort(names.begin(), names.end());
    // The players are one choice: the current one is marked.
    qDeleteAll(m_nameMenu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
    auto* players = new QActionGroup(m_nameMenu);
    players->setExclusive(true);
    for (const QString& name : names) {
        auto* entry = new QAction(ActionText(name), m_nameMenu);
        entry->setData(name);
        entry->setCheckable(true);
        entry->setChecked(name == m_userName);
        players->addAction(entry);
        connect(entry, &QAction::triggered, this, &KNController::SlotPickUserName);
        m_nameMenu->addAction(entry);
    }
}

// ---- measurement and profile ----

void KNController::RaiseProfileChanged()
{
    emit ProfileChanged(m_currentSet.CurrentProfile());
}

void KNController::SlotPickMeasurement()
{
    QAction* measurement = GetAction(MeasurementAction);
    if (!measurement)
        return;
    MarkModified(true);
    m_currentSet.ToggleMeasurement();
    {
        const QSignalBlocker blocker(measurement);
        measurement->setChecked(m_currentSet.IsPositionChosen());
    }
    RaiseProfileChanged();
    Refresh();
}

void KNController::SlotPickProfile(QString guid)
{
    MarkModified(true);
    m_currentSet.SelectProfileById(QUuid(guid));
    RaiseProfileChanged();
    Refresh();
}

void KNController::ShowProfilePicker()
{
    if (!m_profilePicker)
        return;
    const QUuid picked =
        m_profilePicker(m_currentSet.CollectProfileIcons(), m_currentSet.CurrentProfile().UedId);
    if (!picked.isNull())
        SlotPickProfile(Braced(picked));
}

QUuid KNController::ScoreSourceId() const
{
    return m_currentSet.IsPositionChosen() ? m_positionScoreId : m_velocityScoreId;
}

bool KNController::IsMotionSensorAvailable() const
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    const QUuid position = m_currentSet.GetPositionId();
    if (!repository || position.isNull())
        return false;
    const auto* column = dynamic_cast<const ZSensorMeasurement*>(repository->FindSensorMeasurement(position));
    return column && column->GetSensorState();
}

void KNController::Refresh()
{
    const KNProfile profile = m_currentSet.CurrentProfile();
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (ZExperimentSettings* settings = control ? control->GetActiveSettingsOrNull() : nullptr) {
        if (ZStartStopCondition* start = settings->GetStartCondition())
            start->SetThreshold(ZPhysicalQuantity(profile.startCondition, ZData::UnitType(0)));
        if (ZStartStopCondition* stop = settings->GetStopCondition())
            stop->SetThreshold(ZPhysicalQuantity(profile.stopCondition, ZData::UnitType(0)));
    }
    if (m_view) {
        // The newest attempt: an abandoned one may lie beside a finished one.
        const QList<uint32_t> runs = FindPlayerRuns(profile.DependentAxisId, profile.UedId, m_userName);
        Namespaces::ZNumberedObjectID runId;
        if (!runs.isEmpty() && control)
            runId = control->GetRunIdMap().value(int(runs.last()));
        // A run stopped before the end scores only the part it covered,
        // which may read as a perfect match: its score is not shown.
        const bool stopped = !control || int(control->GetState()) == ExperimentControls::Stopped;
        const bool cutShort = !runs.isEmpty() && stopped &&
                              IsRunCutShort(int(runs.last()), profile.DependentAxisId, profile.UedId);
        m_view->ShowProfile(profile, cutShort ? QUuid() : ScoreSourceId(), runId);
    }
    UpdateMeasurementText();
}

void KNController::UpdateMeasurementText()
{
    const QUuid measured = m_currentSet.CurrentProfile().DependentAxisId;
    QAction* measurement = GetAction(MeasurementAction);
    ZData::IRepository* repository = ZDataRepository::Instance();
    if (!measurement || !repository || measured.isNull())
        return;
    if (const ZData::IDataSource* source = repository->FindDataSource(measured))
        measurement->setText(
            ZHWResourceInfo::Instance()->GetGenericMeasurementName(source->GetGenericType()));
}

// ---- runs ----

void KNController::SetToolBarEnabled(bool enabled)
{
    for (auto& [key, action] : m_actions) {
        if (key == RecordAction)
            continue;
        action->setEnabled(key == UserNameAction ? enabled && !m_users.isEmpty() : enabled);
    }
    emit ChangeStateOfToolBar(enabled);
}

void KNController::SlotRecord(bool isChecked)
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    const ZExperimentSettings* settings = control ? control->GetActiveSettingsOrNull() : nullptr;
    const int mode = settings ? settings->GetRecordingMode() : 0;
    const int state = control ? int(control->GetState()) : 0;
    SetToolBarEnabled(!isChecked);
    if (!control)
        return;
    if (isChecked && mode == kContinuousMode && state == ExperimentControls::Stopped) {
        // A refusal leaves the button pressed and the toolbar off until
        // the player releases it.
        if (control->CanRecord()) {
            Namespaces::ZNumberedObjectID runId;
            control->RecordNewRun(runId);
        }
        return;
    }
    control->Stop();
}

QList<QPair<QUuid, QVariant>> KNController::BuildRunParameters(const QUuid& measurementId,
                                                               const QUuid& profileId,
                                                               const QString& name) const
{
    return {{m_measurementId, Braced(measurementId)}, {m_profileId, Braced(profileId)}, {m_nameId, name}};
}

QList<uint32_t> KNController::FindPlayerRuns(const QUuid& measurementId, const QUuid& targetId,
                                             const QString& name) const
{
    ZData::IDataParameterControl* parameters = Parameters();
    if (!parameters || m_nameId.isNull())
        return {};
    QList<uint32_t> runs = parameters->FindRuns(BuildRunParameters(measurementId, targetId, name));
    std::sort(runs.begin(), runs.end());
    return runs;
}

void KNController::DefineRunParameters()
{
    ZExperimentUIDManager& ids = ZExperimentUIDManager::Instance();
    m_nameId = ids.CreateUID();
    m_measurementId = ids.CreateUID();
    m_profileId = ids.CreateUID();
    if (ZData::IDataParameterControl* parameters = Parameters()) {
        parameters->AddParameterDefinition(m_nameId, QStringLiteral("KNUserName"), kRunParameterAttributes);
        parameters->AddParameterDefinition(m_measurementId, QStringLiteral("KNMeasurement"),
                                           kRunParameterAttributes);
        parameters->AddParameterDefinition(m_profileId, QStringLiteral("KNProfile"), kRunParameterAttributes);
    }
    for (KNProfileSet& set : m_profileSets) {
        set.NameTargetSources();
        set.SetVelocityWindow();
    }
    GetAction(MeasurementAction)->setChecked(true);
    GetAction(RecordAction)->setEnabled(IsMotionSensorAvailable());
}

void KNController::OnExperimentControlEvent(ExperimentControls::IExperimentControl& control,
                                            ExperimentControls::ZExperimentControlEventArgs& args)
{
    const int now = int(control.GetState());
    const int old = args.GetOldState();
    const KNProfile profile = m_currentSet.CurrentProfile();
    QAction* record = GetAction(RecordAction);
    if (now == ExperimentControls::Stopped && old == ExperimentControls::Recording) {
        FinishedRun finished;
        finished.run = control.GetCurrentRunId().GetNumber();
        finished.userName = m_userName;
        finished.userId = m_userId;
        finished.profile = profile;
        finished.scoreId = ScoreSourceId();
        finished.endedByStop = args.GetFlag();
        // Unchecking runs SlotRecord(false), which stops nothing any more.
        record->setChecked(false);
        record->setToolTip(Text(kRecordTip));
        SetToolBarEnabled(true);
        NameRunAfterUser();
        StartScorePoll(finished);
        return;
    }
    if (now == ExperimentControls::Recording &&
        (old == ExperimentControls::WaitingForStart ||
         (old == ExperimentControls::Stopped && profile.UedId.isNull()))) {
        MarkModified(true);
        const int run = control.GetCurrentRunId().GetNumber();
        if (ZData::IDataParameterControl* parameters = Parameters(); parameters && run > 0) {
            parameters->SetRunParameterValue(uint32_t(run), m_nameId, m_userName);
            parameters->SetRunParameterValue(uint32_t(run), m_measurementId, Braced(profile.DependentAxisId));
            parameters->SetRunParameterValue(uint32_t(run), m_profileId, Braced(profile.UedId));
        }
        return;
    }
    if (now == ExperimentControls::Stopped && old == ExperimentControls::WaitingForStart) {
        Refresh();
        return;
    }
    if (now == ExperimentControls::WaitingForStart && old == ExperimentControls::Stopped)
        record->setToolTip(Text(kStopTip));
}

void KNController::NameRunAfterUser()
{
    const KNProfile profile = m_currentSet.CurrentProfile();
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (!control)
        return;
    ZData::IDataInfo* dataSet = RunDataSet(profile.DependentAxisId, control->GetCurrentRunId().GetNumber());
    if (!dataSet)
        return;
    const ZData::IDataMeasurement* target = FindMeasurement(profile.UedId);
    dataSet->SetName(Text(kRunNameText).arg(m_userName, target ? target->GetLongName() : dataSet->GetName()));
}

// ---- the score poll ----

void KNController::StartScorePoll(const FinishedRun& finished)
{
    StopScorePoll();
    m_finished = finished;
    m_pollClock.start();
    m_pollTimerId = startTimer(1, Qt::CoarseTimer);
}

void KNController::StopScorePoll()
{
    if (m_pollTimerId != -1)
        killTimer(m_pollTimerId);
    m_pollTimerId = -1;
}

void KNController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pollTimerId || m_pollTimerId == -1) {
        QObject::timerEvent(event);
        return;
    }
    ZData::IDataInfo* score = RunDataSet(m_finished.scoreId, m_finished.run);
    if (!score) {
        StopScorePoll();
        return;
    }
    // The last rows of a run reach the score's calculation only when its
    // bundle lines them up, a moment after they are stored: until then the
    // calculation is idle but the score is that of an earlier row.
    if (score->IsCalculationPending() || score->IsRecordingPending() || !IsScoreCaughtUp(m_finished)) {
        if (m_pollClock.elapsed() > m_pollLimitMs) {
            qWarning().noquote() << QStringLiteral(
                                        "The score of run %1 was not calculated within %2 ms; no high score")
                                        .arg(m_finished.run)
                                        .arg(m_pollLimitMs);
            StopScorePoll();
        }
        return;
    }
    StopScorePoll();
    FinishScorePoll();
}

void KNController::FinishScorePoll()
{
    const FinishedRun& finished = m_finished;
    const QUuid measured = finished.profile.DependentAxisId;
    const QUuid target = finished.profile.UedId;
    if (finished.endedByStop && IsRunComplete(finished.run, measured, target)) {
        AddHighScoreWith(finished.run, finished.userName, finished.userId, measured, target,
                         finished.scoreId);
        DeleteEarlierAttempts(finished);
    }
    // The view shows the player's newest attempt.
    Refresh();
}

void KNController::DeleteEarlierAttempts(const FinishedRun& finished)
{
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    if (!control)
        return;
    const QMap<int, Namespaces::ZNumberedObjectID> runIds = control->GetRunIdMap();
    for (uint32_t run :
         FindPlayerRuns(finished.profile.DependentAxisId, finished.profile.UedId, finished.userName)) {
        if (int(run) != finished.run && runIds.contains(int(run)))
            control->DeleteRun(runIds.value(int(run)), false, 0);
    }
}

bool KNController::IsScoreCaughtUp(const FinishedRun& finished) const
{
    // The score has a row for every row both the measurement and the target
    // hold.
    const qint64 scored = CountOf(RunDataSet(finished.scoreId, finished.run));
    const qint64 measured = CountOf(RunDataSet(finished.profile.DependentAxisId, finished.run));
    ZData::IDataMeasurement* target = FindMeasurement(finished.profile.UedId);
    const qint64 wanted =
        target ? CountOf(target->GetDataSetInfo(target->GetLatestDataSetID(kUserEnteredGroup))) : -1;
    return scored >= std::min(measured, wanted);
}

bool KNController::IsRunComplete(int run, const QUuid& measurementId, const QUuid& targetId) const
{
    const qint64 measured = CountOf(RunDataSet(measurementId, run));
    ZData::IDataMeasurement* target = FindMeasurement(targetId);
    const qint64 wanted =
        target ? CountOf(target->GetDataSetInfo(target->GetLatestDataSetID(kUserEnteredGroup))) : -1;
    // The sample at the stop edge may fall on either side of it.
    return measured > 0 && wanted > 0 && measured + 1 >= wanted;
}

bool KNController::IsRunCutShort(int run, const QUuid& measurementId, const QUuid& targetId) const
{
    ZData::IDataMeasurement* target = FindMeasurement(targetId);
    const qint64 wanted =
        target ? CountOf(target->GetDataSetInfo(target->GetLatestDataSetID(kUserEnteredGroup))) : -1;
    if (wanted <= 0)
        return false;
    return CountOf(RunDataSet(measurementId, run)) + 1 < wanted;
}

double KNController::ReadScore(int run, const QUuid& scoreId) const
{
    ZData::IDataInfo* dataSet = RunDataSet(scoreId, run);
    ZData::IDataRead* read = dataSet ? dataSet->GetDataRead() : nullptr;
    const uint32_t count = read ? read->GetDataCount() : 0;
    ZDataValue value;
    if (count == 0 || read->GetDataAtIndex(count - 1, value) != ZData::DataError::NoError)
        return 0.0;
    return value.ToDouble();
}

// ---- high scores ----

bool KNController::AddHighScore(int run, const QString& name, const QUuid& userId, const QUuid& measurementId,
                                const QUuid& targetId)
{
    return AddHighScoreWith(run, name, userId, measurementId, targetId, ScoreSourceId());
}

bool KNController::AddHighScoreWith(int run, const QString& name, const QUuid& userId,
                                    const QUuid& measurementId, const QUuid& targetId, const QUuid& scoreId)
{
    const QString unknown = Text(kUnknownText);
    if (name == unknown || !IsRunComplete(run, measurementId, targetId))
        return false;
    return ScoreTable(measurementId, targetId).Add(name, userId, ReadScore(run, scoreId), unknown);
}

void KNController::ReadHighScores(std::multimap<double, QString>& out, const QUuid& measurementId,
                                  const QUuid& targetId) const
{
    for (const KNHighScoreTable::Entry& entry : ScoreTable(measurementId, targetId).Read())
        out.emplace(entry.score, entry.name);
}

void KNController::ReadCurrentHighScores(std::multimap<double, QString>& out) const
{
    const KNProfile profile = m_currentSet.CurrentProfile();
    ReadHighScores(out, profile.DependentAxisId, profile.UedId);
}

void KNController::ClearHighScores()
{
    const KNProfile profile = m_currentSet.CurrentProfile();
    ScoreTable(profile.DependentAxisId, profile.UedId).Clear();
}

KNHighScoreTable KNController::ScoreTable(const QUuid& measurementId, const QUuid& targetId) const
{
    return KNHighScoreTable(m_movedColumns.value(measurementId, measurementId), targetId);
}

void KNController::RenameUserInHighScores(const QUuid& measurementId, const QUuid& targetId)
{
    ScoreTable(measurementId, targetId).Rename(m_userId, m_userName);
}
