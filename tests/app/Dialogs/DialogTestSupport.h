#pragma once

#include "Foundation/ZResourceManager.h"
#include "Plot/ZAppDialog.h"
#include "fakes/ScopedResourceFolder.h"
#include "support/MessageCapture.h"

#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs `action` from the event loop once the dialog's own loop has started.
inline void WhenRunning(int delayMs, std::function<void()> action)
{
    QTimer::singleShot(delayMs, std::move(action));
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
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
    }

    // The first QML item of that name in the dialog.
    static QQuickItem* Item(ZAppDialog& dialog, const QString& name)
    {
        return dialog.rootObject() ? dialog.rootObject()->findChild<QQuickItem*>(name) : nullptr;
    }

    // Waits until the item is on screen with a size, then clicks its middle
    // as a person would.
    static bool Click(ZAppDialog& dialog, QQuickItem* item)
    {
        if (!item)
            return false;
        if (!WaitFor([&] {
                QQuickItem* dialogItem = qobject_cast<QQuickItem*>(dialog.FindQmlDialog());
                return item->isVisible() && item->width() > 1 && item->height() > 1 && dialogItem &&
                       dialogItem->width() >= dialogItem->property("desiredWidth").toReal() - 0.5 &&
                       dialogItem->height() >= dialogItem->property("desiredHeight").toReal() - 0.5;
            }))
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    static bool Click(ZAppDialog& dialog, const QString& name) { return Click(dialog, Item(dialog, name)); }

    // Waits until the dialog is up and active, then presses the key.
    static bool PressKey(ZAppDialog& dialog, Qt::Key key)
    {
        if (!WaitFor([&] { return dialog.isVisible(); }))
            return false;
        dialog.requestActivate();
        if (!WaitFor([&] { return dialog.isActive(); }))
            return false;
        QTest::keyClick(&dialog, key);
        return true;
    }

    // Runs the dialog; a dialog still open after eight seconds ends with -99
    // so that a fault fails the test instead of hanging it.
    static int Exec(ZAppDialog& dialog)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-99); });
        watchdog.start(8000);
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
};
