/*
 * Exercises the clipboard manager that links cut, copy and paste actions to whichever object is
 * the current target. Each test hands over the actions first and then registers a Target, because
 * a target offered without all three actions is ignored. Triggers travel from action to target
 * slot, while availability signals and clipboard changes travel back and switch the actions on or
 * off. The system clipboard and the manager instance are shared by the whole process, so the
 * fixture resets both around each test. Target is a QObject declared in a .cpp, which is why the
 * .moc is included at the end.
 */
#include "Plot/ZClipboardManager.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An editing target as the manager sees one: three slots that count their
// calls and the three availability signals.
class Target : public QObject
{
    Q_OBJECT

public:
    int cuts = 0;
    int copies = 0;
    int pastes = 0;

public slots:
    void cut() { ++cuts; }
    void copy() { ++copies; }
    void paste() { ++pastes; }

signals:
    void copyAvailable(bool available);
    void cutAvailable(bool available);
    void pasteAvailable(bool available);
};

// Serves both as the formats to register and as the list expected back from GetFormats().
const QStringList kPlainText{QStringLiteral("text/plain")};

void PutOnClipboard(const QString& format, QClipboard::Mode mode = QClipboard::Clipboard)
{
    // setMimeData() takes ownership, so the data is not deleted here.
    auto* data = new QMimeData;
    // The payload is a dummy, even for image/png: the tests depend on the format's name, not on
    // decodable content.
    data->setData(format, "x");
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

class ZClipboardManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            GTEST_SKIP() << "no clipboard on this platform";
        // Contents left by an earlier test would otherwise decide the initial paste state.
        clipboard->clear();
        manager = ZClipboardManager::Instance();
    }

    // Runs while the fixture's actions still exist but after the test body's local targets have
    // gone.
    void TearDown() override { ZClipboardManager::DestroyInstance(); }

    void GiveActions() { manager->SetActions(&cutAction, &copyAction, &pasteAction); }

    void Register(Target& target, bool withCutSignal = false, bool withPasteSignal = false)
    {
        // SetTarget() takes the paste signal before the cut signal, the reverse of this helper's
        // flags. SIGNAL and SLOT yield strings matched at run time, so renaming a Target member
        // still compiles but breaks the connection.
        manager->SetTarget(&target, kPlainText, SIGNAL(copyAvailable(bool)), SLOT(cut()), SLOT(copy()),
                           SLOT(paste()), withPasteSignal ? SIGNAL(pasteAvailable(bool)) : nullptr,
                           withCutSignal ? SIGNAL(cutAvailable(bool)) : nullptr);
    }

    void EnableAll()
    {
        cutAction.setEnabled(true);
        copyAction.setEnabled(true);
        pasteAction.setEnabled(true);
    }

    ZClipboardManager* manager = nullptr;
    QAction cutAction{QStringLiteral("Cut"), nullptr};
    QAction copyAction{QStringLiteral("Copy"), nullptr};
    QAction pasteAction{QStringLiteral("Paste"), nullptr};
};

TEST_F(ZClipboardManagerTest, WithoutAllThreeActionsATargetIsIgnored)
{
    Target target;
    Register(target);
    EXPECT_EQ(manager->GetTarget(), nullptr);

    manager->SetActions(&cutAction, &copyAction, nullptr);
    Register(target);
    EXPECT_EQ(manager->GetTarget(), nullptr);
    cutAction.trigger();
    copyAction.trigger();
    EXPECT_EQ(target.cuts + target.copies, 0);
    // A QAction starts enabled, so only a false could reveal an unwanted connection.
    emit target.copyAvailable(false);
    EXPECT_TRUE(copyAction.isEnabled()) << "no connection was made";
}

TEST_F(ZClipboardManagerTest, ActionsTriggerTheTargetsSlots)
{
    GiveActions();
    Target target;
    Register(target);
    cutAction.trigger();
    copyAction.trigger();
    // The second copy makes the counts 1, 2, 1, so swapped or doubled wiring shows up.
    copyAction.trigger();
    pasteAction.trigger();
    EXPECT_EQ(target.cuts, 1);
    EXPECT_EQ(target.copies, 2);
    EXPECT_EQ(target.pastes, 1);
}

TEST_F(ZClipboardManagerTest, CutFollowsCopyUnlessTheTargetReportsCutItself)
{
    GiveActions();
    Target withoutCutSignal;
    Register(withoutCutSignal);
    emit withoutCutSignal.copyAvailable(true);
    EXPECT_TRUE(manager->IsCopyEnabled());
    EXPECT_TRUE(manager->IsCutEnabled());
    emit withoutCutSignal.copyAvailable(false);
    EXPECT_FALSE(manager->IsCopyEnabled());
    EXPECT_FALSE(manager->IsCutEnabled());

    Target withCutSignal;
    Register(withCutSignal, true);
    emit withCutSignal.copyAvailable(true);
    EXPECT_TRUE(manager->IsCopyEnabled());
    EXPECT_FALSE(manager->IsCutEnabled());
    emit withCutSignal.cutAvailable(true);
    EXPECT_TRUE(manager->IsCutEnabled());
}

TEST_F(ZClipboardManagerTest, PasteFollowsTheClipboardsFormatsInStandardModeOnly)
{
    GiveActions();
    Target target;
    Register(target);
    EXPECT_FALSE(manager->IsPasteEnabled()) << "the clipboard is empty";

    PutOnClipboard(QStringLiteral("image/png"));
    EXPECT_FALSE(manager->IsPasteEnabled());
    PutOnClipboard(QStringLiteral("text/plain"));
    EXPECT_TRUE(manager->IsPasteEnabled());

    if (QGuiApplication::clipboard()->supportsSelection()) {
        // The standard clipboard still holds text/plain, so any recomputation would turn paste
        // back on. Staying off proves that the selection change did not cause one.
        pasteAction.setEnabled(false);
        PutOnClipboard(QStringLiteral("text/plain"), QClipboard::Selection);
        EXPECT_FALSE(manager->IsPasteEnabled()) << "a selection change is ignored";
    }
}

TEST_F(ZClipboardManagerTest, APasteAvailabilitySignalGatesPaste)
{
    GiveActions();
    PutOnClipboard(QStringLiteral("text/plain"));
    Target target;
    Register(target, false, true);
    // No pasteAvailable has been emitted yet: until the target says otherwise, a matching format
    // is enough.
    EXPECT_TRUE(manager->IsPasteEnabled());
    emit target.pasteAvailable(false);
    EXPECT_FALSE(manager->IsPasteEnabled());
    // Setting the clipboard again invites a recomputation, which must remember the target's
    // earlier false.
    PutOnClipboard(QStringLiteral("text/plain"));
    EXPECT_FALSE(manager->IsPasteEnabled()) << "the target still says no";
    emit target.pasteAvailable(true);
    EXPECT_TRUE(manager->IsPasteEnabled());
}

TEST_F(ZClipboardManagerTest, ASecondTargetReplacesTheFirstAndStartsDisabled)
{
    GiveActions();
    Target first;
    Register(first);
    emit first.copyAvailable(true);
    PutOnClipboard(QStringLiteral("text/plain"));
    // Everything is switched on so that the disabled states below can only come from the change of
    // target.
    EnableAll();

    Target second;
    manager->SetTarget(&second, {QStringLiteral("text/html")}, SIGNAL(copyAvailable(bool)), SLOT(cut()),
                       SLOT(copy()), SLOT(paste()));
    EXPECT_FALSE(cutAction.isEnabled());
    EXPECT_FALSE(copyAction.isEnabled());
    EXPECT_FALSE(pasteAction.isEnabled()) << "recomputed at once: no html on the clipboard";

    // All three actions are disabled here, so the total of 3 relies on trigger() still emitting.
    cutAction.trigger();
    copyAction.trigger();
    pasteAction.trigger();
    EXPECT_EQ(first.cuts + first.copies + first.pastes, 0);
    EXPECT_EQ(second.cuts + second.copies + second.pastes, 3);
    emit first.copyAvailable(true);
    EXPECT_FALSE(copyAction.isEnabled()) << "the first target is no longer heard";

    emit second.copyAvailable(true);
    EXPECT_TRUE(copyAction.isEnabled());
}

TEST_F(ZClipboardManagerTest, UnwiringKeepsTheApplicationsOwnConnections)
{
    GiveActions();
    int ownCopies = 0;
    // The lambda holds a reference to a local while copyAction outlives the test body, so the
    // action must not be triggered after the body ends.
    QObject::connect(&copyAction, &QAction::triggered, [&ownCopies] { ++ownCopies; });
    Target otherReceiver;
    // Same signal and slot signature as the manager's own paste connection, differing only in the
    // receiver. A disconnect that did not name the receiver would remove this one too.
    QObject::connect(&pasteAction, SIGNAL(triggered()), &otherReceiver, SLOT(paste()));

    Target target;
    Register(target);
    manager->ClearTarget();
    EXPECT_EQ(manager->GetTarget(), nullptr);
    copyAction.trigger();
    pasteAction.trigger();
    EXPECT_EQ(ownCopies, 1);
    EXPECT_EQ(otherReceiver.pastes, 1);
    EXPECT_EQ(target.copies + target.pastes, 0);
    EXPECT_EQ(manager->GetFormats(), kPlainText) << "the formats stay";
}

TEST_F(ZClipboardManagerTest, ADestroyedTargetOrActionIsForgotten)
{
    GiveActions();
    auto target = std::make_unique<Target>();
    Register(*target);
    target.reset();
    EXPECT_EQ(manager->GetTarget(), nullptr);
    // Nothing is counted: the trigger only has to survive having no receiver.
    copyAction.trigger();

    {
        QAction shortLived(QStringLiteral("Paste"), nullptr);
        manager->SetActions(&cutAction, &copyAction, &shortLived);
    }
    Target next;
    Register(next);
    EXPECT_EQ(manager->GetTarget(), nullptr) << "a destroyed action leaves the manager without actions";
    EXPECT_FALSE(manager->IsPasteEnabled());
}

TEST_F(ZClipboardManagerTest, ATargetDestroyedAfterAnActionWentLeavesNothingDangling)
{
    GiveActions();
    auto target = std::make_unique<Target>();
    Register(*target);
    {
        QAction replacement(QStringLiteral("Paste"), nullptr);
        // Swaps the paste action while a target is registered; the replacement then dies before
        // that target does.
        manager->SetActions(&cutAction, &copyAction, &replacement);
    }
    target.reset();
    EXPECT_EQ(manager->GetTarget(), nullptr);
    GiveActions();
    Target next;
    Register(next);
    copyAction.trigger();
    // copyAction was handed over three times and wired to two targets, so exactly 1 shows that no
    // connection was doubled.
    EXPECT_EQ(next.copies, 1);
}

} // namespace

#include "ZClipboardManagerTest.moc"
