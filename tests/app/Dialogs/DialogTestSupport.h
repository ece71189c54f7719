#pragma once

#include "Foundation/Settings/ZResourceManager.h"
#include "Plot/ZAppDialog.h"
#include "fakes/ScopedResourceFolder.h"
#include "support/MessageCapture.h"
#include "support/TestTimeScale.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The text an item shows; "<missing>" without the item.
inline QString Text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Runs `action` from the event loop once the dialog's own loop has started.
inline void WhenRunning(int delayMs, std::function<void()> action)
{
    QTimer::singleShot(delayMs, std::move(action));
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    const int limitMs = ScaledMs(timeoutMs);
    while (!done() && timer.elapsed() < limitMs)
        QTest::qWait(10);
    return done();
}

// Types the (Latin-1) text into the window key by key.
inline void TypeText(QWindow* window, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The open dialog of that class whose local loop runs, or null.
template <class Dialog> Dialog* OpenDialog()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* dialog = qobject_cast<Dialog*>(window);
        if (dialog && dialog->IsExecuting() && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// How long a test waits for a dialog to open, and for an open one to be
// laid out, before it gives up. The first QML dialog of a process under the
// sanitizers on a loaded machine takes well over ten seconds to show. Both
// stretch with the machine's time scale where they are waited for.
constexpr int kDialogOpenMs = 60000;
constexpr int kDialogReadyMs = 30000;

// Answers the next dialog of that class once its loop runs (within a
// minute, and within the test that asked). It polls from a timer rather than
// a waiting loop, so that a dialog opened inside another loop is found as well.
template <class Dialog> void AnswerNext(std::function<void(Dialog&)> answer)
{
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, test, answer] {
        const bool sameTest = ::testing::UnitTest::GetInstance()->current_test_info() == test;
        Dialog* dialog = sameTest ? OpenDialog<Dialog>() : nullptr;
        if (!dialog && sameTest && clock->elapsed() < ScaledMs(kDialogOpenMs))
            return;
        poll->stop();
        poll->deleteLater();
        if (dialog)
            answer(*dialog);
    });
    poll->start(20);
}

// The dialogs over an owner window and a shared engine, with the program's
// English texts.
class DialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    void SetUp() override
    {
        ASSERT_TRUE(
            ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        m_owner = std::make_unique<QWidget>();
        m_owner->setGeometry(40, 40, 1024, 768);
        m_owner->show();
        StartUnansweredDialogWatch();
    }

    // A dialog the program opened that no answer reached (a click that came
    // before the dialog was ready on a loaded machine) ends with -99 once an
    // answer could no longer come, so that the test fails instead of hanging.
    // Each dialog carries the time it was first seen: a later dialog that
    // takes the same address starts its own count.
    void StartUnansweredDialogWatch()
    {
        m_dialogWatch = std::make_unique<QTimer>();
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QObject::connect(m_dialogWatch.get(), &QTimer::timeout, [clock] {
            static const char* const kSeenAt = "kinetraTestSeenAt";
            static const char* const kGivenUp = "kinetraTestGivenUp";
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                auto* dialog = qobject_cast<ZAppDialog*>(window);
                if (!dialog || !dialog->IsExecuting() || dialog->property(kGivenUp).toBool())
                    continue;
                if (!dialog->property(kSeenAt).isValid())
                    dialog->setProperty(kSeenAt, clock->elapsed());
                if (clock->elapsed() - dialog->property(kSeenAt).toLongLong() > UnansweredDialogMs()) {
                    ADD_FAILURE() << "a dialog was left open without an answer: "
                                  << dialog->metaObject()->className();
                    dialog->setProperty(kGivenUp, true);
                    dialog->done(-99);
                }
            }
        });
        m_dialogWatch->start(250);
    }

    // Longer than an answer waits for its dialog to be laid out.
    static int UnansweredDialogMs() { return ScaledMs(kDialogReadyMs + 15000); }

    // The QML items of that name in the dialog, in the visual tree (where
    // repeated delegates live) and among the object children.
    static QList<QQuickItem*> Items(ZAppDialog& dialog, const QString& name)
    {
        QList<QQuickItem*> found;
        QQuickItem* root = dialog.rootObject();
        if (!root)
            return found;
        QList<QQuickItem*> pending{root};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == name && !found.contains(item))
                found.append(item);
            pending.append(item->childItems());
        }
        for (QQuickItem* item : root->findChildren<QQuickItem*>(name)) {
            if (!found.contains(item))
                found.append(item);
        }
        return found;
    }

    // The first QML item of that name in the dialog.
    static QQuickItem* Item(ZAppDialog& dialog, const QString& name)
    {
        const QList<QQuickItem*> found = Items(dialog, name);
        return found.isEmpty() ? nullptr : found.first();
    }

    // How long a dialog may take to come up and lay itself out before a
    // click or key gives up (a loaded machine runs many tests at once);
    // WaitFor stretches it with the machine's time scale.
    static constexpr int kReadyMs = kDialogReadyMs;

    // Waits until the item is on screen with a size, then clicks its middle
    // as a person would.
    static bool Click(ZAppDialog& dialog, QQuickItem* item)
    {
        if (!item)
            return false;
        if (!WaitFor(
                [&] {
                    QQuickItem* dialogItem = qobject_cast<QQuickItem*>(dialog.FindQmlDialog());
                    return item->isVisible() && item->width() > 1 && item->height() > 1 && dialogItem &&
                           dialogItem->width() >= dialogItem->property("desiredWidth").toReal() - 0.5 &&
                           dialogItem->height() >= dialogItem->property("desiredHeight").toReal() - 0.5;
                },
                kReadyMs))
            return false;
        // Items in layouts take their places at the window's polish, which
        // comes before it draws: a frame asked for now has them in place.
        QSignalSpy frames(&dialog, &QQuickWindow::frameSwapped);
        dialog.update();
        frames.wait(ScaledMs(2000));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // Waits for the item of that name to exist first: on a loaded machine a
    // dialog may run before its buttons are made.
    static bool Click(ZAppDialog& dialog, const QString& name)
    {
        QQuickItem* item = nullptr;
        WaitFor([&] { return (item = Item(dialog, name)) != nullptr; }, kReadyMs);
        return Click(dialog, item);
    }

    // Waits until the dialog is up and active, then presses the key.
    static bool PressKey(ZAppDialog& dialog, Qt::Key key)
    {
        if (!WaitFor([&] { return dialog.isVisible(); }, kReadyMs))
            return false;
        dialog.requestActivate();
        if (!WaitFor([&] { return dialog.isActive(); }, kReadyMs))
            return false;
        QTest::keyClick(&dialog, key);
        return true;
    }

    // Runs the dialog; a dialog still open once no answer could come ends
    // with -99 so that a fault fails the test instead of hanging it.
    static int Exec(ZAppDialog& dialog)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-99); });
        watchdog.start(UnansweredDialogMs());
        return dialog.exec();
    }

    // QML warnings, errors and binding failures the loading produced.
    static QStringList QmlProblems(const MessageCapture& messages)
    {
        QStringList problems;
        for (const QString& line : messages.GetLines()) {
            if (line.contains(QLatin1String("qrc:/")) || line.contains(QLatin1String("QML")) ||
                line.contains(QLatin1String("ReferenceError")) || line.contains(QLatin1String("TypeError")))
                problems.append(line);
        }
        return problems;
    }

    ScopedResourceFolder m_resources{QStringLiteral(":/Resources")};
    QQmlEngine m_engine;
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<QTimer> m_dialogWatch;
};
