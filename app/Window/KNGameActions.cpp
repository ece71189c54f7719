/*
 * Creates the toolbar's actions and the player menu, turns their use into signals and lets the
 * game controller set their state. The constructor makes the actions, Attach connects the signals
 * to a controller and registers this object as its controls, and the destructor withdraws that
 * before deleting anything. The actions sit in one map by key, which the setters look up without a
 * null check, so each key they use must be made in the constructor. Player names get their
 * ampersands doubled for display, while menu entries carry the plain name as data.
 */
#include "Window/KNGameActions.h"

#include "Foundation/Settings/ZResourceManager.h"
#include "Game/KNController.h"
#include "Plot/ZMenu.h"
#include "Window/KNToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Texts by id.
constexpr int kUnknownPlayerTitle = 11013;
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

QString ActionsText(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

// A player's name as the text of a button or menu entry: an ampersand there
// marks a shortcut letter, so one the player typed is doubled to be shown.
QString EntryText(const QString& name)
{
    // "A&B" becomes "A&&B", which Qt draws as "A&B".
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Icon of an action: the file for the normal mode and, when the path has an
// extension, the "_Disabled.ico" file beside it for the disabled mode.
QIcon MakeActionIcon(const QString& path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    const QString disabled = KNToolBar::DisabledIconPath(path);
    if (!disabled.isEmpty())
        icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace

KNGameActions::KNGameActions()
{
    // A reading tool without widgets has no menu to show.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Has no parent; the destructor deletes it.
        auto* menu = new ZMenu();
        menu->SetShowPointer(true);
        m_nameMenu = menu;
        // Passed on just before the menu opens, so the controller can bring its entries up to
        // date.
        connect(m_nameMenu, &QMenu::aboutToShow, this, &KNGameActions::UserMenuAboutToShow);
    }

    QAction* picker = Make(ProfilePickerAction);
    picker->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/PickProfile.ico")));
    connect(picker, &QAction::triggered, this, &KNGameActions::ProfilePickerTriggered);

    QAction* record = Make(RecordAction);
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
    // toggled, not triggered: it also fires when code changes the check, so ReleaseRecord reaches
    // the controller like a press does.
    connect(record, &QAction::toggled, this, &KNGameActions::RecordToggled);
    // A disabled Record says why in its tool tip; enabled again, it names
    // what a press does.
    connect(record, &QAction::changed, this, [record] {
        // Setting a tip emits changed again, but setting the same text does nothing, so the
        // nesting ends. On enabling, only the hint is replaced; a tip set otherwise stays.
        const QString hint = ActionsText(kNoSensorTip);
        if (!record->isEnabled())
            record->setToolTip(hint);
        else if (record->toolTip() == hint)
            record->setToolTip(ActionsText(record->isChecked() ? kStopTip : kRecordTip));
    });

    QAction* user = Make(UserNameAction);
    user->setEnabled(false);
    if (m_nameMenu)
        user->setMenu(m_nameMenu);

    QAction* measurement = Make(MeasurementAction);
    measurement->setCheckable(true);
    measurement->setChecked(true);
    // triggered fires for the user's click but not for setChecked, so showing a measurement from
    // code does not come back as a choice.
    connect(measurement, &QAction::triggered, this, &KNGameActions::MeasurementTriggered);

    Make(NewUserAction)->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/NewUser.ico")));
    Make(SnapshotAction)->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/AppSnapshot.ico")));
    Make(ShareAction)->setIcon(MakeActionIcon(QStringLiteral(":/Resources/Images/AppShare.ico")));
    Make(RenameUserAction);
    // Needs all the actions made above. Record is still disabled, so the handler above swaps its
    // new tip for the no-sensor hint at once.
    Retranslate(false);
    // Retranslate leaves this text alone, so a player's name survives a language change.
    GetAction(UserNameAction)->setText(ActionsText(kUnknownPlayerTitle));
}

KNGameActions::~KNGameActions()
{
    // First of all, so that the controller does not keep a pointer to controls being deleted.
    if (m_controller)
        m_controller->SetControls(nullptr);
    for (auto& entry : m_actions) {
        // The menu is shared state deleted last, after the actions; its name entries are its
        // children and go with it.
        entry.second->setMenu(nullptr);
        delete entry.second;
    }
    m_actions.clear();
    delete m_nameMenu;
}

void KNGameActions::Attach(KNController& controller)
{
    // A former controller is let go completely, or one press would reach both.
    if (m_controller) {
        m_controller->SetControls(nullptr);
        disconnect(this, nullptr, m_controller.data(), nullptr);
    }
    m_controller = &controller;
    connect(this, &KNGameActions::UserMenuAboutToShow, &controller, &KNController::PopulateNameSelector);
    connect(this, &KNGameActions::ProfilePickerTriggered, &controller, &KNController::ShowProfilePicker);
    connect(this, &KNGameActions::RecordToggled, &controller, &KNController::SlotRecord);
    connect(this, &KNGameActions::MeasurementTriggered, &controller, &KNController::SlotPickMeasurement);
    // Last, when the signals are already connected and m_controller is set.
    controller.SetControls(this);
}

QAction* KNGameActions::Make(int key)
{
    // No parent, so the map is the owner and the destructor deletes it.
    auto* action = new QAction();
    m_actions[key] = action;
    return action;
}

QAction* KNGameActions::GetAction(int key) const
{
    const auto found = m_actions.find(key);
    return found == m_actions.end() ? nullptr : found->second;
}

// Call after a language change; sampling picks the stop or the record tip. While Record is
// disabled its tip turns back into the no-sensor hint.
void KNGameActions::Retranslate(bool sampling)
{
    GetAction(RecordAction)->setToolTip(ActionsText(sampling ? kStopTip : kRecordTip));
    GetAction(UserNameAction)->setToolTip(ActionsText(kUserTip));
    GetAction(ProfilePickerAction)->setToolTip(ActionsText(kPickProfileTip));
    GetAction(NewUserAction)->setToolTip(ActionsText(kNewUserTip));
    GetAction(RenameUserAction)->setText(ActionsText(kEditUserText));
    GetAction(SnapshotAction)->setToolTip(ActionsText(kSnapshotTip));
    GetAction(ShareAction)->setToolTip(ActionsText(kShareTip));
    GetAction(MeasurementAction)->setToolTip(ActionsText(kMeasurementTip));
}

void KNGameActions::SetRecordEnabled(bool enabled)
{
    GetAction(RecordAction)->setEnabled(enabled);
}

bool KNGameActions::IsRecordPressed() const
{
    return GetAction(RecordAction)->isChecked();
}

void KNGameActions::ReleaseRecord()
{
    // Emits toggled only if Record was pressed; otherwise nothing happens.
    GetAction(RecordAction)->setChecked(false);
}

void KNGameActions::ShowRecordTip(bool running)
{
    GetAction(RecordAction)->setToolTip(ActionsText(running ? kStopTip : kRecordTip));
}

void KNGameActions::ShowUserName(const QString& name)
{
    // Leaves the enabled state as it is, unlike the overload with hasPlayers.
    GetAction(UserNameAction)->setText(EntryText(name));
}

void KNGameActions::ShowUserName(const QString& name, bool hasPlayers)
{
    QAction* user = GetAction(UserNameAction);
    user->setText(EntryText(name));
    user->setEnabled(hasPlayers);
}

QString KNGameActions::UserNameText() const
{
    // The text as the button holds it, ampersands doubled: "A&&B" for the player "A&B".
    // SetUserNameText takes that form back without doubling it again.
    return GetAction(UserNameAction)->text();
}

void KNGameActions::SetUserNameText(const QString& text)
{
    GetAction(UserNameAction)->setText(text);
}

void KNGameActions::SetToolBarEnabled(bool enabled, bool hasPlayers)
{
    for (auto& [key, action] : m_actions) {
        // Record has its own condition and is switched by SetRecordEnabled alone.
        if (key == RecordAction)
            continue;
        // The name button also needs a player: with enabled true and hasPlayers false it stays off
        // while the others come on.
        action->setEnabled(key == UserNameAction ? enabled && hasPlayers : enabled);
    }
}

void KNGameActions::ShowMeasurement(bool position)
{
    QAction* measurement = GetAction(MeasurementAction);
    // Keeps toggled and changed from going out; SetMeasurementChecked makes the same change with
    // its signals.
    const QSignalBlocker blocker(measurement);
    measurement->setChecked(position);
}

void KNGameActions::SetMeasurementChecked(bool position)
{
    GetAction(MeasurementAction)->setChecked(position);
}

void KNGameActions::ShowMeasurementName(const QString& name)
{
    GetAction(MeasurementAction)->setText(name);
}

void KNGameActions::FillUserMenu(QStringList names, const QString& current)
{
    if (!m_nameMenu)
        return;
    QAction* rename = GetAction(RenameUserAction);
    // Rename is kept for reuse: clear deletes only actions the menu owns, and this one has no
    // parent.
    m_nameMenu->removeAction(rename);
    m_nameMenu->clear();
    m_nameMenu->addAction(rename);
    m_nameMenu->addSeparator();
    // Sorts by character code, so capitals come first: "Zoe" before "adam".
    std::sort(names.begin(), names.end());
    // The players are one choice: the current one is marked.
    qDeleteAll(m_nameMenu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
    // A child of the menu, which clear does not remove, hence the deletion of the earlier group
    // above.
    auto* players = new QActionGroup(m_nameMenu);
    players->setExclusive(true);
    for (const QString& name : names) {
        auto* entry = new QAction(EntryText(name), m_nameMenu);
        // The plain name, since the entry's text may have doubled ampersands.
        entry->setData(name);
        entry->setCheckable(true);
        entry->setChecked(name == current);
        players->addAction(entry);
        if (m_controller)
            connect(entry, &QAction::triggered, m_controller.data(), &KNController::SlotPickUserName);
        m_nameMenu->addAction(entry);
    }
}

void KNGameActions::ClearUserMenu()
{
    // Rename leaves the menu too but stays alive; FillUserMenu puts it back.
    if (m_nameMenu)
        m_nameMenu->clear();
}
