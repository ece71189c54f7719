/*
 * Builds the main window's toolbar once, in the constructor, from left to right: each AddButton or
 * AddSpacer call appends to the same row, so the order of the code is the order on screen. Buttons
 * that belong to the game take its actions as their default action; the rest get an icon, a tool
 * tip and sometimes a menu here, and their entries are left unconnected for the window. Texts come
 * from the resource manager by number. Afterwards the state changed here is whether the tools that
 * wait for a recording are enabled.
 */
#include "Window/KNToolBar.h"

#include "Foundation/Settings/ZResourceManager.h"
#include "Plot/ZMenu.h"
#include "Plot/ZToolButton.h"
#include "Window/IWindowGame.h"
#include "Window/KNConnectionIndicator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QSpacerItem>

namespace {

// Share of the snapshot button's preferred width and height that the count label takes; a width of
// 50 gives 17, as the fraction is cut off.
const double kCountLabelFraction = 0.35;

QString Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

ZMenu* MakeMenu(QWidget* parent)
{
    auto* menu = new ZMenu(parent);
    menu->SetShowPointer(true);
    return menu;
}

// A QIcon does not give back the file it came from, so the path is kept on the button as well,
// under the property name that the connection indicator defines.
void SetToolIcon(ZToolButton* button, const QString& path)
{
    button->setIcon(KNToolBar::MakeToolIcon(path));
    button->setProperty(KNConnectionIndicator::kIconPathProperty, path);
}

} // namespace

KNToolBar::KNToolBar(IWindowGame* game, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ToolBar"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    // One row as tall as its buttons; the game view takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must come before the first AddButton or AddSpacer, which both reach the row through
    // layout().
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // Without a game, or for a key the game has no action for, this gives null, and useAction then
    // leaves the button plain instead of failing.
    auto gameAction = [game](int key) { return game ? game->GetAction(key) : nullptr; };
    auto useAction = [](ZToolButton* button, QAction* action) {
        if (action)
            button->setDefaultAction(action);
    };
    const QString tool = QStringLiteral("ToolButton");

    m_documents = AddButton(tool);
    SetToolIcon(m_documents, QStringLiteral(":/Resources/Images/AppDocument.ico"));
    m_documents->setToolTip(Text(10014));
    m_documents->setPopupMode(QToolButton::InstantPopup);
    ZMenu* documents = MakeMenu(m_documents);
    // The entries that always ask for something first end in an ellipsis
    // (in every menu, whatever the language), and the documents' entries
    // each have the platform's usual key.
    const QString ellipsis = QStringLiteral("\u2026");
    // The entries are kept as members because the window connects them through the getters;
    // nothing happens on a press until it does.
    m_new = documents->addAction(Text(10015));
    m_new->setShortcut(QKeySequence::New);
    m_open = documents->addAction(Text(10016) + ellipsis);
    m_open->setShortcut(QKeySequence::Open);
    m_save = documents->addAction(Text(10017));
    m_save->setShortcut(QKeySequence::Save);
    m_saveAs = documents->addAction(Text(10018) + ellipsis);
    m_saveAs->setShortcut(QKeySequence::SaveAs);
    m_quit = documents->addAction(Text(10019));
    m_quit->setShortcut(QKeySequence::Quit);
    m_documents->setMenu(documents);
    AddSpacer();

    m_nameSelector = AddButton(QStringLiteral("NameSelector"));
    // Qt's setDefaultAction copies the action's text, icon, tool tip and checkable state to the
    // button and may change its popup mode. The button's own settings therefore follow it, here
    // and for the other game buttons; set earlier, they could be overwritten.
    useAction(m_nameSelector, gameAction(IWindowGame::UserNameAction));
    m_nameSelector->setMinimumWidth(120);
    m_nameSelector->setMaximumWidth(190);
    m_nameSelector->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_nameSelector->setPopupMode(QToolButton::InstantPopup);
    // A long name is cut in the middle, like a meter's long run name; the
    // tool tip shows it whole.
    m_nameSelector->SetElideMode(Qt::ElideMiddle);
    m_newUser = AddButton(tool);
    useAction(m_newUser, gameAction(IWindowGame::NewUserAction));
    AddSpacer();

    m_record = AddButton(tool);
    useAction(m_record, gameAction(IWindowGame::RecordAction));
    m_record->setText(Text(10057));
    // With auto-raise on, the button would show its frame only under the mouse.
    m_record->setAutoRaise(false);
    m_measurement = AddButton(QStringLiteral("MeasurementSelector"));
    useAction(m_measurement, gameAction(IWindowGame::MeasurementAction));
    m_measurement->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_measurement->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_measurement->setMinimumWidth(100);
    m_measurement->setPopupMode(QToolButton::InstantPopup);
    m_measurement->setCheckable(true);
    m_measurement->setChecked(true);
    m_profile = AddButton(tool);
    useAction(m_profile, gameAction(IWindowGame::ProfileAction));
    m_profile->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_profile->setPopupMode(QToolButton::InstantPopup);
    m_highScores = AddButton(tool);
    SetToolIcon(m_highScores, QStringLiteral(":/Resources/Images/HighScores.ico"));
    m_highScores->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_highScores->setToolTip(Text(11033));
    AddSpacer();

    // Not a tool button, so it goes into the row directly instead of through AddButton.
    m_indicator = new KNConnectionIndicator(this);
    layout->addWidget(m_indicator);
    m_snapshot = AddButton(tool);
    useAction(m_snapshot, gameAction(IWindowGame::SnapshotAction));
    m_snapshot->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A child of the button and in no layout, so it lies over the button's top left corner and
    // takes no room in the row.
    m_snapshotCount = new QLabel(m_snapshot);
    m_snapshotCount->setObjectName(QStringLiteral("SnapshotCount"));
    m_snapshotCount->setAlignment(Qt::AlignCenter);
    // The row has not been laid out yet, so the real size is unknown and the size hint stands in
    // for it. It is read after the action and the button style are set, since both affect it.
    const QSize preferred = m_snapshot->sizeHint();
    m_snapshotCount->setGeometry(2, 2, int(preferred.width() * kCountLabelFraction),
                                 int(preferred.height() * kCountLabelFraction));
    m_snapshotCount->hide();
    m_journal = AddButton(tool);
    SetToolIcon(m_journal, QStringLiteral(":/Resources/Images/AppShowJournal.ico"));
    m_journal->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_journal->setToolTip(Text(10038));
    AddSpacer();

    m_share = AddButton(tool);
    useAction(m_share, gameAction(IWindowGame::ShareAction));
    m_share->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_share->setPopupMode(QToolButton::InstantPopup);
    ZMenu* share = MakeMenu(m_share);
    m_exportData = share->addAction(Text(11035) + ellipsis);
    m_openInEmberpad = share->addAction(Text(11036));
    m_openInOrrery = share->addAction(Text(11037));
    m_share->setMenu(share);
    m_info = AddButton(tool);
    SetToolIcon(m_info, QStringLiteral(":/Resources/Images/AppAbout.ico"));
    m_info->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_info->setToolTip(Text(10051));
    m_info->setPopupMode(QToolButton::InstantPopup);
    ZMenu* info = MakeMenu(m_info);
    m_selectLanguage = info->addAction(Text(10053) + ellipsis);
    // Asks nothing by itself: a question comes only when an update is due.
    m_checkFirmware = info->addAction(Text(10096));
    // Text 11000 replaces the place marker in text 10052, so translations of the entry need not
    // repeat it.
    m_about = info->addAction(Text(10052).arg(Text(11000)));
    m_info->setMenu(info);
}

QIcon KNToolBar::MakeToolIcon(const QString& path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    const QString disabled = DisabledIconPath(path);
    // Without a separate file, Qt derives the disabled look from the normal icon.
    if (!disabled.isEmpty())
        icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
    return icon;
}

QString KNToolBar::DisabledIconPath(const QString& path)
{
    // Cuts at the first dot, not the last: ":/Resources/Images/HighScores.ico" gives
    // ":/Resources/Images/HighScores_Disabled.ico", but "a.b/c.ico" would give "a_Disabled.ico".
    // Folder names in icon paths must hold no dot.
    const int dot = path.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return path.left(dot) + QStringLiteral("_Disabled.ico");
}

void KNToolBar::SetToolsEnabled(bool enabled)
{
    // A disabled button does not disable the actions in its menu, and a shortcut works without the
    // menu being open. That is why the documents' entries are switched separately below; the info
    // entries are given no keys here.
    for (ZToolButton* button : {m_highScores, m_info, m_journal, m_documents})
        button->setEnabled(enabled);
    // The documents menu's keys wait with its button.
    for (QAction* action : {m_new, m_open, m_save, m_saveAs, m_quit})
        action->setEnabled(enabled);
}

ZToolButton* KNToolBar::AddButton(const QString& objectName)
{
    // The toolbar owns the button as its parent. The policy makes the size hint the smallest size;
    // callers that want another width or height change it afterwards.
    auto* button = new ZToolButton(this);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    layout()->addWidget(button);
    return button;
}

void KNToolBar::AddSpacer()
{
    // An empty item that takes up spare width, so the spacers push the groups of buttons apart;
    // its height is ignored and does not affect the row. The cast holds because the constructor
    // installs a QHBoxLayout, and the layout owns the item.
    static_cast<QHBoxLayout*>(layout())->addSpacerItem(
        new QSpacerItem(0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Ignored));
}
