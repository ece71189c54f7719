/*
 * Opens the label's menus and checks which entries they offer and what a click on one asks for.
 * ClickingTransformer takes the place of the screen: it counts the menus shown, records their
 * entries and clicks the one whose text equals clickText, so opening a menu runs straight through
 * to the emitted request. The label changes no binding itself; it emits a ZDataToken, and the
 * lambdas here play the owner that receives it. Menus are filled as they open, so settings,
 * connections and columns have to be in place first, and entries are read afterwards.
 */
#include "ZDataSelectorTestSupport.h"

#include "support/MessageCapture.h"

#include <QWidgetAction>

namespace {

using DataSelectorMenuTest = SelectorFixture;

TEST_F(DataSelectorMenuTest, MeasurementMenuListsColumnsChecksTheShownOneAndClicksChangeIt)
{
    ListColumnsInMenus();
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* both = AddColumn(QStringLiteral("Push & Pull"), QStringLiteral("N"));
    Bind(0, position);
    ClickingTransformer transformer(m_view.get());
    // Has to match the entry's text as shown, with the doubled ampersand and the unit, and not the
    // column's name.
    transformer.clickText = QStringLiteral("Push && Pull (N)");
    QList<ZDataToken> requests;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestMeasurementChange,
                     [&](IDataSelector* selector, ZDataToken& token) {
                         EXPECT_EQ(selector, static_cast<IDataSelector*>(m_label));
                         requests.append(token);
                     });

    OpenMeasurementMenu();
    ASSERT_EQ(transformer.shown, 1);
    // One "&" shows as "&&" in the entry: no shortcut underline.
    EXPECT_EQ(transformer.offered,
              QStringList({QStringLiteral("[x] Position (m)"), QStringLiteral("[ ] Push && Pull (N)")}));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].GetEUID(), both->GetEUID());
    // The click has closed the menu and cleared the zone, so the next opening starts from a fresh
    // hover.
    EXPECT_FALSE(m_label->IsMenuOpen());
    EXPECT_EQ(m_label->GetZone(), 0);

    // Reopening rebuilds the menu: one entry per column, one mapping each.
    transformer.clickText = QStringLiteral("Position (m)");
    OpenMeasurementMenu();
    EXPECT_EQ(m_label->GetMainMenu()->actions().size(), 2);
    // Exactly one request more: a mapping left over from the first opening would send a second one
    // for the same click. The entry clicked is the one already shown, and that is reported too.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].GetEUID(), position->GetEUID());
}

TEST_F(DataSelectorMenuTest, RunMenuChecksOnlyTheCurrentRunAndSkipsHiddenGroup)
{
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeNamedRun* first = position->AddRun(QStringLiteral("Run 1"));
    // The run's group keeps it out of the menu, though it belongs to the same column as the other
    // two.
    position->AddRun(QStringLiteral("Hidden"), 1536);
    FakeNamedRun* third = position->AddRun(QStringLiteral("Run 3"));
    m_label->SetRunSelectionEnabled(true);
    m_bundle.inputs[0].dataSetSource = true;
    // The channel's unit is set by itself, so the request shows whether its token takes the unit
    // from the channel.
    m_bundle.inputs[0].unit = 0x201;
    Bind(0, position, third);
    EXPECT_EQ(m_label->GetLabelText(), QStringLiteral("Run 3"));
    ClickingTransformer transformer(m_view.get());
    transformer.clickText = QStringLiteral("Run 1");
    QList<ZDataToken> requests;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestRunChange,
                     [&](IDataSelector*, ZDataToken& token) { requests.append(token); });

    Hover(Centre());
    // Only in the run zone does the press open the list of runs, so the test stops here if the
    // hover found another zone.
    ASSERT_EQ(m_label->GetZone(), 4);
    Press(Centre());
    ASSERT_EQ(transformer.shown, 1);
    // Only the current run carries a mark; the other has no empty box, unlike the entries of the
    // measurement menu.
    EXPECT_EQ(transformer.offered, QStringList({QStringLiteral("Run 1"), QStringLiteral("[x] Run 3")}));
    ASSERT_EQ(requests.size(), 1);
    // A run request needs both ids: the column says whose run it is and the data set id says which
    // one.
    EXPECT_EQ(requests[0].GetEUID(), position->GetEUID());
    EXPECT_EQ(requests[0].GetDataSetID(), first->id);
    EXPECT_EQ(requests[0].GetUnitType(), 0x201);
}

TEST_F(DataSelectorMenuTest, AddMeasurementSubmenuNeedsTheOwnersConnection)
{
    ListColumnsInMenus();
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    // Another unit than Position's but of the same group, so both columns qualify as candidates.
    AddColumn(QStringLiteral("Height"), QStringLiteral("cm"), 0x201);
    Bind(0, position);
    m_label->SetAddMeasurementMenuEnabled(true);
    ClickingTransformer transformer(m_view.get());
    // Fetched once and used after two openings: the label keeps the same submenu while the main
    // menu is rebuilt.
    QMenu* submenu = m_label->GetAddMeasurementSubmenu();

    OpenMeasurementMenu();
    ASSERT_EQ(transformer.shown, 1);
    // Switching the option on is not enough; nothing adds the submenu until AboutToShowMenu is
    // connected.
    EXPECT_FALSE(m_label->GetMainMenu()->actions().contains(submenu->menuAction()));

    // Connects the label's signal to its own slot, which then adds the submenu while the menu is
    // being filled.
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::AboutToShowMenu, m_label,
                     &ZDataSelectorGraphicsItem::AddExtraMenuOptions);
    OpenMeasurementMenu();
    ASSERT_EQ(transformer.shown, 2);
    const QList<QAction*> actions = m_label->GetMainMenu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first(), submenu->menuAction());
    EXPECT_TRUE(submenu->isEnabled());
    // Both lengths qualify; a check mark means "already shown by the owner",
    // which this owner did not answer.
    QStringList candidates;
    for (QAction* action : m_label->GetAddMeasurementList()->actions())
        candidates << QString::fromLatin1(action->isChecked() ? "[x] " : "[ ] ") + action->text();
    EXPECT_EQ(candidates,
              QStringList({QStringLiteral("[ ] Position (m)"), QStringLiteral("[ ] Height (cm)")}));
}

// Only columns of the shown column's unit group are candidates. With Time left out just Position
// remains, and a list of one is not offered at all.
TEST_F(DataSelectorMenuTest, SingleCandidateLeavesTheSubmenuEmptyAndDisabled)
{
    ListColumnsInMenus();
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    AddColumn(QStringLiteral("Time"), QStringLiteral("s"), 0x100); // another unit group
    Bind(0, position);
    m_label->SetAddMeasurementMenuEnabled(true);
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::AboutToShowMenu, m_label,
                     &ZDataSelectorGraphicsItem::AddExtraMenuOptions);
    ClickingTransformer transformer(m_view.get());
    OpenMeasurementMenu();
    // The main menu still opens, as it lists its columns whatever becomes of the submenu.
    ASSERT_EQ(transformer.shown, 1);
    EXPECT_TRUE(m_label->GetAddMeasurementList()->actions().isEmpty());
    EXPECT_FALSE(m_label->GetAddMeasurementSubmenu()->isEnabled());
}

TEST_F(DataSelectorMenuTest, CheckingAndUncheckingCandidatesAddsAndRemoves)
{
    ListColumnsInMenus();
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* height = AddColumn(QStringLiteral("Height"), QStringLiteral("cm"), 0x201);
    Bind(0, position);
    m_label->SetAddMeasurementMenuEnabled(true);
    // Has to be connected before the menu opens, since the candidates are made during
    // AboutToShowMenu.
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::AboutToShowMenu, m_label,
                     &ZDataSelectorGraphicsItem::AddExtraMenuOptions);
    // The owner already shows the height.
    QObject::connect(
        m_label, &ZDataSelectorGraphicsItem::RequestConnectedDataSources,
        [&](ZDataSelectorGraphicsItem* selector) { selector->SetConnectedDataSources({height->GetEUID()}); });
    // One list for both signals, so that the kind and the order of the requests are checked
    // together.
    QStringList log;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestAddMeasurement,
                     [&](IDataSelector*, ZDataToken& token) {
                         log << QStringLiteral("add ") + token.GetEUID().toString();
                     });
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestRemoveMeasurement,
                     [&](IDataSelector*, ZDataToken& token) {
                         log << QStringLiteral("remove ") + token.GetEUID().toString();
                     });
    ClickingTransformer transformer(m_view.get());
    // While the menu fills, the label asks its owner through RequestConnectedDataSources. The
    // handler runs as a direct call, so its answer is there before the check marks are set.
    OpenMeasurementMenu();
    const QList<QAction*> candidates = m_label->GetAddMeasurementList()->actions();
    ASSERT_EQ(candidates.size(), 2);
    ASSERT_TRUE(candidates[1]->isChecked());

    // trigger() flips the check mark before it signals, so the new state decides the request: now
    // unchecked means remove, checked again means add.
    candidates[1]->trigger(); // unchecks the height
    EXPECT_EQ(log, QStringList({QStringLiteral("remove ") + height->GetEUID().toString()}));
    // The main menu's entry of the height follows.
    for (QAction* action : m_label->GetMainMenu()->actions())
        if (action->data().toString() == height->GetEUID().toString()) {
            EXPECT_FALSE(action->isChecked());
        }
    // The action pointers are still good, because no menu has been opened, and so rebuilt, since
    // they were read.
    candidates[1]->trigger();
    EXPECT_EQ(log.last(), QStringLiteral("add ") + height->GetEUID().toString());
    EXPECT_EQ(log.size(), 2);
}

TEST_F(DataSelectorMenuTest, CandidateRemovedWhileTheMenuIsOpenEmitsNothing)
{
    ListColumnsInMenus();
    FakeRunMeasurement* position = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    FakeRunMeasurement* height = AddColumn(QStringLiteral("Height"), QStringLiteral("cm"), 0x201);
    Bind(0, position);
    m_label->SetAddMeasurementMenuEnabled(true);
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::AboutToShowMenu, m_label,
                     &ZDataSelectorGraphicsItem::AddExtraMenuOptions);
    // Counts both kinds of request, since a click on a candidate could ask for either.
    int requests = 0;
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestAddMeasurement, [&]() { ++requests; });
    QObject::connect(m_label, &ZDataSelectorGraphicsItem::UserRequestRemoveMeasurement,
                     [&]() { ++requests; });
    ClickingTransformer transformer(m_view.get());
    OpenMeasurementMenu();
    const QList<QAction*> candidates = m_label->GetAddMeasurementList()->actions();
    ASSERT_EQ(candidates.size(), 2);

    // The entry outlives its column, so the click has to look the source up again and give up when
    // it is gone. The height pointer must not be used after this line.
    ZDataRepository::Instance()->DeleteDataSource(height->GetEUID(), true);
    candidates[1]->trigger();
    EXPECT_EQ(requests, 0);
}

// Three ways to have nothing to offer: no bundle, a bundle channel without a source, and a run
// label without a measurement. None of them may show an empty menu.
TEST_F(DataSelectorMenuTest, EmptyRepositoryAndMissingBundleGiveNoMenu)
{
    ClickingTransformer transformer(m_view.get());
    // No bundle: a click does nothing.
    Hover(Centre());
    Press(Centre());
    EXPECT_EQ(transformer.shown, 0);

    // A bundle whose channel has no source and a repository with nothing to list.
    m_label->SetDataChannel(0, &m_bundle);
    m_label->SetShowUnits(false);
    Hover(Centre());
    // The zone depends on the label and its bundle and not on whether there is anything to list,
    // so an empty menu has to be caught at the press.
    EXPECT_EQ(m_label->GetZone(), 2);
    Press(Centre());
    EXPECT_EQ(transformer.shown, 0);
    EXPECT_TRUE(m_label->GetMainMenu()->actions().isEmpty());

    // The run menu of a channel without a measurement.
    MessageCapture capture;
    // Runs are listed from the channel's measurement; with none there, the press has to end
    // without a menu.
    m_label->SetRunSelectionEnabled(true);
    m_label->SetShowDataSetName(true);
    Hover(Centre());
    Press(Centre());
    EXPECT_EQ(transformer.shown, 0);
}

} // namespace
