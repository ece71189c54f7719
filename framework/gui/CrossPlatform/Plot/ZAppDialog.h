#pragma once

#include <QPointer>
#include <QQuickView>
#include <QString>
#include <QWidget> // QPointer<QWidget> needs the whole type

class QEventLoop;
class QQmlEngine;
class QQuickPaintedItem;

// A modal dialog written in QML, shown as a frameless, transparent window
// laid exactly over its owner window (following its moves and resizes), with
// a local event loop like a modal dialog's exec. Under the QML lies a picture
// of the owner taken when the dialog opens, so the QML's translucent overlay
// dims the owner's contents even where no compositor blends the window with
// what lies under it (plain X), instead of dimming black. The QML must hold an object
// named "zAppDialog" with the integer properties "titleFontSize" and
// "bodyFontSize" and a signal done(int) carrying the result; the shared
// components under ":/Resources/QML/" provide it. GUI thread only.
class ZAppDialog : public QQuickView
{
    Q_OBJECT

public:
    // Sets the view up over the owner, loads the QML at the URL `source`,
    // scales its fonts and connects to its dialog object.
    ZAppDialog(const QString& source, QQmlEngine* engine, QWidget* owner);
    // The same set-up without loading anything: the subclass loads its QML
    // and then calls ScaleQmlFontSizes and ConnectQmlDialogSignals.
    ZAppDialog(QQmlEngine* engine, QWidget* owner);
    ~ZAppDialog() override;

    // Shows the dialog and runs until the QML reports its result (or
    // ForceClose, or the owner window goes: -1). -1 at once, with a warning,
    // when the QML had no dialog object or when exec already runs.
    virtual int exec();

    // Multiplies the dialog object's "titleFontSize" and "bodyFontSize" by
    // the appearance object's font scale factor.
    void ScaleQmlFontSizes();
    // The same for one integer property of every QML object of that name.
    void ScaleQmlChildProperty(const char* objectName, const char* propertyName);
    // Finds the dialog object and joins its done(int) signal to done(int)
    // here (queued) and ForceClose(int) to its done(int).
    void ConnectQmlDialogSignals();

    bool IsInitialised() const { return m_initialised; }
    bool IsExecuting() const { return m_eventLoop != nullptr; }
    QWidget* GetOwner() const { return m_owner; }
    // The QML object named "zAppDialog" found first, level by level in child
    // order; null without one.
    QObject* FindQmlDialog() const;

    // Ends exec with -1, skipping the closing animation.
    void ForceClose() { emit ForceClose(-1); }

    // The URL of a shared QML component of the plot library.
    static QUrl ComponentUrl(const QString& fileName);
    // Registers the plot library's compiled-in resource tree (its QML dialog
    // bases) with Qt's resource system; the program does so first thing in
    // main, and every dialog makes sure of it. Any number of calls.
    static void RegisterResources();

signals:
    void ForceClose(int result);

public slots:
    // Closes the window and ends a running exec with the result.
    void done(int result);
    void DrawBackground() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void SetUp();
    // Takes the owner's picture for the backdrop and sizes it to the view.
    void UpdateBackdrop();
    QList<QObject*> FindQmlObjects(const QString& objectName, bool firstOnly) const;

    bool m_initialised = false;
    QEventLoop* m_eventLoop = nullptr;
    QPointer<QWidget> m_owner;
    // Owned by the view's content item.
    QQuickPaintedItem* m_backdrop = nullptr;
};
