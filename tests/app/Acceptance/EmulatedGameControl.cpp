/*
 * Lets another process drive the running game and read its state, with one text command per line
 * on a local socket and one line of JSON back. ReadCommands cuts the socket's bytes into lines and
 * passes them to Execute, which acts on the rig, the radios, the probe or the window, or calls a
 * query that gathers widgets, dialogs and stored data. Clicks, quitting and closing are posted to
 * the event loop, so their "ok" means accepted, not finished. Listen starts the serving; Attach
 * supplies the window that most commands need and makes ArmScript hand the current target to the
 * rig when recording is switched on.
 */
#include "EmulatedGameControl.h"

#include "EmulatedLoopProbe.h"
#include "EmulatedMotionRig.h"
#include "EmulatedRadios.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "Display/KNCountDownClock.h"
#include "Display/KNCurveFitDisplayItem.h"
#include "Display/KNDataDigits.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Graph/KNLineGraph.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNPlotArea.h"
#include "Hardware/NorvaHardware.h"
#include "HardwareInterfaces/IInterface.h"
#include "HardwareInterfaces/IInterfaceChannel.h"
#include "HardwareInterfaces/ISensor.h"
#include "Plot/ZAppDialog.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZTextElement.h"
#include "Plot/ZToolButton.h"
#include "Render/PlotArea/ZDataArea.h"
#include "Window/IWindowGame.h"
#include "Window/KNConnectionIndicator.h"
#include "Window/KNGraphCurveFitMenu.h"
#include "Window/KNToolBar.h"
#include "Window/KinetraView.h"
#include "Window/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QMessageBox>
#include <QMetaMethod>
#include <QQuickItem>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>

namespace {

// The first argument of FindDataSet: recorded runs are looked up in group 1 under their run
// number, the points of a target in group 2 under number 1.
constexpr int kRunGroup = 1;
constexpr int kTargetGroup = 2;
// Runs looked for by number.
constexpr int kMaxRuns = 64;

// The failed answer: "ok" is false and "error" holds a fixed text that a driver can compare.
// Target can also answer "ok" false, but without an error text.
QJsonObject Error(const QString& text)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

// x and y are the top left corner here, whereas Find, Widget and Button answer with a centre to
// click on.
QJsonObject Rect(const QRect& r)
{
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("w"), r.width()},
                       {QStringLiteral("h"), r.height()}};
}

// Uses the same keys as the integer overload, so that a driver reads both alike.
QJsonObject Rect(const QRectF& r)
{
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("w"), r.width()},
                       {QStringLiteral("h"), r.height()}};
}

// A scene rectangle of the view on the screen.
QRectF ScreenRect(const KinetraView& view, const QRectF& sceneRect)
{
    // A view can be rotated or sheared, so a scene rectangle maps to a polygon; its bounding
    // rectangle is the upright area that holds it.
    const QPolygon polygon = view.mapFromScene(sceneRect);
    const QRect inView = polygon.boundingRect();
    // mapFromScene gives viewport coordinates, so the viewport has to make the step to the screen.
    // The view itself would be off by its frame and margins.
    return QRectF(view.viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

// A type that JSON has no form for comes out as its string form, or as null where that string is
// empty.
QJsonValue ToJson(const QVariant& value)
{
    if (value.canConvert<QStringList>() && value.type() == QVariant::StringList)
        return QJsonArray::fromStringList(value.toStringList());
    return QJsonValue::fromVariant(value);
}

// Every property, and every argument-less invokable getter, of a data object.
QJsonObject Describe(const QObject& object)
{
    QJsonObject out;
    const QMetaObject* meta = object.metaObject();
    out.insert(QStringLiteral("class"), QString::fromLatin1(meta->className()));
    // Property indexes count inherited ones first, so starting at QObject's own count skips
    // objectName but keeps what the classes between QObject and the object's real class declare.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        out.insert(QString::fromLatin1(property.name()), ToJson(property.read(&object)));
    }
    // Starts past QObject's own methods for the same reason as the properties above.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Signals and slots have other method types and drop out here. What remains can be called
        // without arguments and has a result to show. These getters really run, so any side effect
        // they have happens on each query.
        if (method.methodType() != QMetaMethod::Method || method.parameterCount() != 0 ||
            !method.name().startsWith("Get") || method.returnType() == QMetaType::Void)
            continue;
        // The variant is built with the method's return type so that data() points at a
        // constructed value of that type for the call to write into. The type name must match too,
        // or invoke refuses the call.
        QVariant result(QVariant::Type(method.returnType()));
        QGenericReturnArgument ret(method.typeName(), result.data());
        // A return value can be had only from a direct call, not from a queued one. The cast is
        // needed because invoke takes a non-const object.
        if (method.invoke(const_cast<QObject*>(&object), Qt::DirectConnection, ret))
            out.insert(QString::fromLatin1(method.name()), ToJson(result));
    }
    return out;
}

// Qt's list also holds hidden windows and windows of other classes, hence both tests. Its order is
// not a stacking order, so the first entry need not be the topmost dialog.
QList<ZAppDialog*> OpenDialogs()
{
    QList<ZAppDialog*> dialogs;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* dialog = qobject_cast<ZAppDialog*>(window); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    return dialogs;
}

// A dialog a person could use: its loop runs, it is on screen, and its QML
// dialog is shown whole, at the size it asked for, with no fade left to run.
// Laid out items' positions are settled once the window's polish is done.
bool IsSettled(ZAppDialog& dialog)
{
    // Null both when there is no QML dialog yet and when the object found is not an item; either
    // way the dialog counts as not settled.
    const auto* item = qobject_cast<QQuickItem*>(dialog.FindQmlDialog());
    if (!dialog.IsExecuting() || !dialog.isExposed() || !item || !item->isVisible() || item->opacity() < 0.99)
        return false;
    // A QML dialog without these properties gives invalid variants, and then just the last size
    // test counts. The half pixel allows for rounding: with a desired width of 400, 399.6 passes
    // and 399.4 does not. A larger item passes too.
    const QVariant desiredWidth = item->property("desiredWidth");
    const QVariant desiredHeight = item->property("desiredHeight");
    if (desiredWidth.isValid() && item->width() < desiredWidth.toReal() - 0.5)
        return false;
    if (desiredHeight.isValid() && item->height() < desiredHeight.toReal() - 0.5)
        return false;
    // Catches an item that has not been laid out yet, whether or not it states a desired size.
    return item->width() > 1 && item->height() > 1;
}

// Whether the dialog has shown a frame since it was first seen settled, so
// that a picture of the screen holds what its items say. A frame is asked
// for when it settles, for a dialog that had nothing left to draw.
constexpr char kFramesShown[] = "roadFramesShown";
// The frame count at the moment of settling. Both numbers are kept as dynamic properties of the
// dialog, so they vanish with it and no table of dialogs has to be kept up to date.
constexpr char kFramesAtSettle[] = "roadFramesAtSettle";

// The first call sets the count and the mark to 0 and returns false, since 0 is not greater than
// 0. After the next frame the count is 1 and the answer is true. It stays true, because the mark
// is set once per dialog and not moved again.
bool IsDrawnSinceSettled(ZAppDialog& dialog)
{
    // A dynamic property that was never set reads as invalid, which marks the first call. Without
    // this test each call would add a connection, and one frame would count several times.
    if (!dialog.property(kFramesShown).isValid()) {
        dialog.setProperty(kFramesShown, 0);
        // With a threaded render loop this signal comes from the render thread. Naming the dialog
        // as context moves the lambda to the dialog's own thread and ends the connection with the
        // dialog, so the captured reference cannot outlive it.
        QObject::connect(&dialog, &QQuickWindow::frameSwapped, &dialog, [&dialog] {
            dialog.setProperty(kFramesShown, dialog.property(kFramesShown).toInt() + 1);
        });
    }
    if (!dialog.property(kFramesAtSettle).isValid()) {
        dialog.setProperty(kFramesAtSettle, dialog.property(kFramesShown).toInt());
        // A scene with nothing to change draws no frames, so without this request the count might
        // never pass the mark.
        dialog.update();
    }
    return dialog.property(kFramesShown).toInt() > dialog.property(kFramesAtSettle).toInt();
}

// Searches depth first and looks at an item before its children, so a button is found rather than
// the label inside it that carries the same text. The match is exact, including case. An invisible
// item ends the search of its whole branch.
QQuickItem* FindItemWithText(QQuickItem* item, const QString& text)
{
    if (!item || !item->isVisible())
        return nullptr;
    const QVariant own = item->property("text");
    // An item without a size offers nothing to click on, but its children are still searched.
    if (own.isValid() && own.toString() == text && item->width() > 0 && item->height() > 0)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindItemWithText(child, text))
            return found;
    }
    return nullptr;
}

// Null when there is no repository, when the id is not found or when the object is of another
// class. Callers test for that before they ask for a data set.
const ZDataMeasurement* Measurement(const QUuid& id)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    return repository ? dynamic_cast<const ZDataMeasurement*>(repository->FindMeasurement(id)) : nullptr;
}

// A missing data set gives an empty list, so callers can pass on the result of a failed lookup. A
// point that cannot be read is left out, not filled in, so the list can be shorter than the data
// set.
QVector<double> Values(const ZDataSet* dataSet)
{
    QVector<double> values;
    if (!dataSet)
        return values;
    for (uint32_t i = 0; i < dataSet->GetFullDataCount(); ++i) {
        ZDataValue value;
        if (dataSet->GetFullDataAtIndex(i, value) == ZData::DataError::NoError)
            values.append(value.ToDouble());
    }
    return values;
}

// Walks the same points as Values but takes the independent side. The two lists match index by
// index as long as no point was left out of just one of them.
QVector<double> Times(const ZDataSet* dataSet)
{
    QVector<double> times;
    if (!dataSet)
        return times;
    for (uint32_t i = 0; i < dataSet->GetFullDataCount(); ++i) {
        ZDataValue time;
        if (dataSet->GetFullIndependentAtIndex(i, time) == ZData::DataError::NoError)
            times.append(time.ToDouble());
    }
    return times;
}

} // namespace

EmulatedGameControl::EmulatedGameControl(EmulatedMotionRig& rig, EmulatedLoopProbe& probe, QObject* parent)
    : QObject(parent), m_rig(rig), m_probe(probe)
{
}

EmulatedGameControl::~EmulatedGameControl() = default;

// The result tells whether the name could be taken; when it is false, no driver can connect. The
// server is a child of this object and is destroyed with it.
bool EmulatedGameControl::Listen(const QString& name)
{
    m_server = new QLocalServer(this);
    // On Unix a process that crashed leaves its socket file behind, and listen would then fail
    // because the name is in use.
    QLocalServer::removeServer(name);
    connect(m_server, &QLocalServer::newConnection, this, &EmulatedGameControl::NewConnection);
    return m_server->listen(name);
}

// Only counts; the event goes on to the base class, so the paint takes place as usual. The watched
// object is not checked here, because WatchViewPaints keeps the filter on one viewport at a time.
bool EmulatedGameControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++m_viewPaints;
    return QObject::eventFilter(watched, event);
}

// Called from Attach and again from each State, since the view may appear or change its viewport
// after the window was attached. It is const because State is, which is why the filter calls need
// a cast. The count carries on when the viewport changes.
void EmulatedGameControl::WatchViewPaints() const
{
    KinetraView* view = m_window ? m_window->GetView() : nullptr;
    // Also keeps the filter from being installed again on a viewport that is already watched.
    if (!view || view->viewport() == m_watchedViewport)
        return;
    // Otherwise paints of the former viewport would go on being added to the count.
    if (m_watchedViewport)
        m_watchedViewport->removeEventFilter(const_cast<EmulatedGameControl*>(this));
    m_watchedViewport = view->viewport();
    m_watchedViewport->installEventFilter(const_cast<EmulatedGameControl*>(this));
}

// A null window, or one without a game or record action, is accepted; there is then nothing to
// connect.
void EmulatedGameControl::Attach(MainWindow* window)
{
    m_window = window;
    WatchViewPaints();
    IWindowGame* game = window ? window->GetGame() : nullptr;
    if (QAction* record = game ? game->GetAction(IWindowGame::RecordAction) : nullptr) {
        // toggled also fires when code changes the action, so a run started by the "press" command
        // arms the script just as a click does. Switching recording off leaves the script as it
        // is.
        connect(record, &QAction::toggled, this, [this](bool checked) {
            if (checked)
                ArmScript();
        });
    }
}

void EmulatedGameControl::NewConnection()
{
    // Takes whatever is pending at once; a later signal for a connection already taken finds null
    // and does nothing.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadCommands(socket); });
        // The sockets are children of the server and would otherwise pile up until the server
        // itself is destroyed.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void EmulatedGameControl::ReadCommands(QLocalSocket* socket)
{
    // One readyRead can bring several lines or part of one. An unfinished line stays in the
    // socket's buffer until its newline arrives.
    while (socket->canReadLine()) {
        // Trimming removes the line end, but also blanks at the end of an argument, so "clipboard"
        // cannot set text that ends in spaces.
        QString line = QString::fromUtf8(socket->readLine()).trimmed();
        // "#<n> command": the answer carries "seq" n, so that a driver that
        // gave up waiting can tell a late answer from the one it asked for.
        QString sequence;
        // "#12 resize 800 600" gives the sequence "12" and leaves "resize 800 600" as the command.
        // The number is not parsed; it goes back as the same string.
        if (line.startsWith(QLatin1Char('#'))) {
            sequence = line.section(QLatin1Char(' '), 0, 0).mid(1);
            line = line.section(QLatin1Char(' '), 1);
        }
        QJsonObject answer = Execute(line);
        if (!sequence.isEmpty())
            answer.insert(QStringLiteral("seq"), sequence);
        // Compact JSON holds no line breaks, so the newline marks the end of an answer for the
        // reader.
        socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        // Sends the answer now and not on a later turn of the event loop, where a click posted by
        // the command may be waiting to run.
        socket->flush();
    }
}

// The first word selects the command, case included, and the rest is passed on as one string:
// "resize 800 600" gives "resize" and "800 600". Without a blank the argument is empty. It runs to
// its end before the next line is read, so answers come in the order of the commands.
QJsonObject EmulatedGameControl::Execute(const QString& line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString argument = line.section(QLatin1Char(' '), 1);
    QJsonObject ok{{QStringLiteral("ok"), true}};
    if (command == QLatin1String("plug"))
        return m_rig.Plug() ? ok : Error(QStringLiteral("not plugged"));
    if (command == QLatin1String("unplug"))
        return m_rig.Unplug() ? ok : Error(QStringLiteral("nothing plugged"));
    // Having no radios at all gives the same error as an unknown device.
    if (command == QLatin1String("switch-off"))
        return m_radios && m_radios->SwitchOff(argument) ? ok : Error(QStringLiteral("no such radio device"));
    if (command == QLatin1String("offset")) {
        // "offset M" for the whole run, "offset M LATER FROM" to move to the
        // LATER offset at run second FROM.
        const QStringList fields = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVector<double> values;
        for (const QString& field : fields) {
            bool valid = false;
            // The C locale keeps the decimal sign a point whatever language the game runs in.
            values.append(QLocale::c().toDouble(field, &valid));
            if (!valid || !std::isfinite(values.back()))
                return Error(QStringLiteral("bad offset"));
        }
        // No field at all, two fields or more than three are refused. All checks come before the
        // script is touched, so a bad command leaves the former offset in force.
        if (values.size() != 1 && values.size() != 3)
            return Error(QStringLiteral("bad offset"));
        m_rig.GetScript().SetOffset(values[0]);
        // The command names the offset before the time, while the call takes the time first:
        // "offset 0.2 0.5 3" leads to SetOffset(0.2) and then SetOffsetFrom(3, 0.5).
        if (values.size() == 3)
            m_rig.GetScript().SetOffsetFrom(values[2], values[1]);
        return ok;
    }
    if (command == QLatin1String("activate")) {
        // What a window manager does when the user clicks the window.
        if (!m_window)
            return Error(QStringLiteral("no window"));
        m_window->activateWindow();
        return ok;
    }
    if (command == QLatin1String("resize")) {
        // "resize W H": the window's size as a user drags it (there is no
        // window manager to do it).
        const int width = argument.section(QLatin1Char(' '), 0, 0).toInt();
        const int height = argument.section(QLatin1Char(' '), 1, 1).toInt();
        // toInt gives 0 for missing or unreadable text, so this one test covers those cases as
        // well as sizes that are too small.
        if (!m_window || width <= 0 || height <= 0)
            return Error(QStringLiteral("bad size"));
        m_window->resize(width, height);
        return ok;
    }
    if (command == QLatin1String("press")) {
        IWindowGame* game = m_window ? m_window->GetGame() : nullptr;
        // Unreadable text also converts to 0, which could pass for a key; the flag tells the two
        // apart.
        bool valid = false;
        const int key = argument.toInt(&valid);
        QAction* action = game && valid ? game->GetAction(key) : nullptr;
        if (!action)
            return Error(QStringLiteral("no such action"));
        // Triggering a disabled action does nothing and says nothing, so the driver is told here.
        if (!action->isEnabled())
            return Error(QStringLiteral("disabled"));
        // The window joins some commands to the button rather than to its action.
        if (KNToolBar* toolBar = m_window->GetToolBar()) {
            // A button that has the action as its default triggers it when clicked, so going
            // through the button serves both kinds of connection. The action is triggered directly
            // when no button carries it.
            for (QToolButton* button : toolBar->findChildren<QToolButton*>()) {
                if (button->defaultAction() == action) {
                    // A click may open a modal dialog with an event loop of its own. Called
                    // directly, it would hold back the answer until that dialog closed, and the
                    // driver could not work the dialog meanwhile. With the button as context,
                    // nothing is called if it is gone by then.
                    QTimer::singleShot(0, button, &QToolButton::click);
                    return ok;
                }
            }
        }
        QTimer::singleShot(0, action, &QAction::trigger);
        return ok;
    }
    if (command == QLatin1String("clipboard")) {
        // "clipboard TEXT": what a user copied elsewhere, to paste.
        QGuiApplication::clipboard()->setText(argument);
        return ok;
    }
    if (command == QLatin1String("button"))
        return Button(argument);
    if (command == QLatin1String("state"))
        return State();
    if (command == QLatin1String("redraw")) {
        // Every dialog and the game's view draw a frame again.
        for (ZAppDialog* dialog : OpenDialogs()) {
            // Called for its effect, not its result: it installs the frame counter, so that the
            // frame asked for next is counted.
            IsDrawnSinceSettled(*dialog);
            dialog->update();
        }
        // A graphics view paints on its viewport, so that is the widget to update. This only
        // schedules the paint; "viewPaints" in State rises once it has happened.
        if (KinetraView* view = m_window ? m_window->GetView() : nullptr)
            view->viewport()->update();
        return ok;
    }
    if (command == QLatin1String("dialogs"))
        return Dialogs();
    if (command == QLatin1String("find"))
        return Find(argument);
    if (command == QLatin1String("widget"))
        return Widget(argument);
    if (command == QLatin1String("runs"))
        return Runs();
    if (command == QLatin1String("target"))
        return Target();
    // Any argument other than "start" stops the probe, an empty one included. Both forms answer
    // with the figures as they stand after the call.
    if (command == QLatin1String("probe")) {
        if (argument == QLatin1String("start"))
            m_probe.Start();
        else
            m_probe.Stop();
        ok.insert(QStringLiteral("busyMs"), m_probe.GetBusyMs());
        ok.insert(QStringLiteral("elapsedMs"), m_probe.GetElapsedMs());
        return ok;
    }
    if (command == QLatin1String("quit")) {
        // Posted so that the answer is written before the event loop ends.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return ok;
    }
    if (command == QLatin1String("close")) {
        // The window's close button: the window decides whether it closes.
        if (!m_window)
            return Error(QStringLiteral("no window"));
        // Posted for the same reason as a click: a close handler may run a dialog before it
        // returns.
        QTimer::singleShot(0, m_window, &QWidget::close);
        return ok;
    }
    return Error(QStringLiteral("unknown command"));
}

// Gives the rig's script the points of the current target when recording is switched on, so a
// change of profile takes effect at the next recording. A measurement or data set that is not
// found gives empty lists, which are passed on as they are.
void EmulatedGameControl::ArmScript()
{
    IWindowGame* game = m_window ? m_window->GetGame() : nullptr;
    if (!game)
        return;
    const KNProfile profile = game->CurrentProfile();
    const ZDataMeasurement* target = Measurement(profile.UedId);
    const ZDataMeasurement* timer = Measurement(profile.TimeId);
    const QVector<double> values = Values(target ? target->FindDataSet(kTargetGroup, 1) : nullptr);
    // Times are a measurement of their own here, so they are read with Values and not with Times.
    const QVector<double> times = Values(timer ? timer->FindDataSet(kTargetGroup, 1) : nullptr);
    // A velocity target is compared with the velocity measurement.
    const ZDataMeasurement* measured = Measurement(profile.DependentAxisId);
    // If the measurement is not found this stays false, and the target is passed on as not being a
    // velocity.
    const bool velocity = measured && measured->GetGenericType() == 13;
    m_rig.GetScript().SetTarget(times, values, velocity);
    // The count-down before the run: the stream starts that long before 0.
    m_rig.GetScript().SetStreamStart(-double(profile.startCondition));
}

// One snapshot of the whole program. A part that does not exist is left out, not reported as an
// error, so a driver must be ready for absent keys. Without a window or a view the answer ends
// early, still with "ok" true.
QJsonObject EmulatedGameControl::State() const
{
    QJsonObject state{{QStringLiteral("ok"), true}};
    state.insert(QStringLiteral("plugged"), m_rig.IsPlugged());
    // Done before the count is read, so that a viewport which appeared since the last query is
    // counted from now on.
    WatchViewPaints();
    state.insert(QStringLiteral("viewPaints"), m_viewPaints);
    // The menu or the modal widget (a file dialog) that keys would reach.
    const auto className = [](const QWidget* widget) {
        return widget ? QString::fromLatin1(widget->metaObject()->className()) : QString();
    };
    state.insert(QStringLiteral("popup"), className(QApplication::activePopupWidget()));
    state.insert(QStringLiteral("modal"), className(QApplication::activeModalWidget()));
    state.insert(QStringLiteral("activeWindow"), className(QApplication::activeWindow()));
    // Where the keys go: the widget with the keyboard focus and what it shows.
    if (const QWidget* focus = QApplication::focusWidget()) {
        // Just buttons and line edits supply a text; for other widgets it is empty and the class
        // and tool tip must do.
        const auto* button = qobject_cast<const QAbstractButton*>(focus);
        const auto* edit = qobject_cast<const QLineEdit*>(focus);
        state.insert(QStringLiteral("focus"), QJsonObject{{QStringLiteral("class"), className(focus)},
                                                          {QStringLiteral("toolTip"), focus->toolTip()},
                                                          {QStringLiteral("text"), button ? button->text()
                                                                                   : edit ? edit->text()
                                                                                          : QString()}});
    }
    // What a message box says.
    if (const auto* box = qobject_cast<const QMessageBox*>(QApplication::activeModalWidget()))
        state.insert(QStringLiteral("modalText"), box->text());
    QJsonArray interfaces;
    if (NorvaHardware* hardware = NorvaHardware::Instance()) {
        for (Zuzer::IInterface* device : hardware->GetInterfaces()) {
            QJsonArray sensors;
            QJsonArray channelTypes;
            for (Zuzer::IInterfaceChannel* channel : device->GetChannels()) {
                // A null channel is entered as -1, so positions in this list match the device's
                // channels. Sensors are listed only where there is one, so with three channels and
                // one sensor the lists have three entries and one.
                channelTypes.append(channel ? channel->GetChannelType() : -1);
                Zuzer::ISensor* sensor = channel ? channel->GetSensor() : nullptr;
                if (sensor)
                    sensors.append(QJsonObject{{QStringLiteral("id"), sensor->GetSensorId()},
                                               {QStringLiteral("euid"), sensor->GetEUID().toString()}});
            }
            // "connected" tells whether the device has a USB driver at the moment; being listed is
            // not enough.
            interfaces.append(QJsonObject{{QStringLiteral("type"), device->GetInterfaceType()},
                                          {QStringLiteral("connected"), device->GetUsbDriver() != nullptr},
                                          {QStringLiteral("channels"), channelTypes},
                                          {QStringLiteral("sensors"), sensors}});
        }
    }
    state.insert(QStringLiteral("interfaces"), interfaces);
    if (!m_window)
        return state;
    // windowHandle is null until the native window has been created, and "shownTitle" is empty
    // until then.
    state.insert(QStringLiteral("window"),
                 QJsonObject{{QStringLiteral("visible"), m_window->isVisible()},
                             {QStringLiteral("title"), m_window->windowTitle()},
                             // As the window system shows it, the mark of
                             // unsaved changes filled in.
                             {QStringLiteral("shownTitle"),
                              m_window->windowHandle() ? m_window->windowHandle()->title() : QString()},
                             {QStringLiteral("geometry"), Rect(m_window->geometry())}});
    KNToolBar* toolBar = m_window->GetToolBar();
    if (toolBar) {
        KNConnectionIndicator* indicator = toolBar->GetIndicator();
        state.insert(QStringLiteral("indicator"),
                     QJsonObject{{QStringLiteral("warningIcon"),
                                  KNConnectionIndicator::IconPathOf(indicator->GetWarningButton())},
                                 {QStringLiteral("sensorIcon"),
                                  KNConnectionIndicator::IconPathOf(indicator->GetSensorButton())},
                                 {QStringLiteral("showingSensor"), indicator->IsShowingSensor()},
                                 {QStringLiteral("animating"), indicator->IsAnimating()}});
        QToolButton* record = toolBar->GetRecordButton();
        state.insert(QStringLiteral("record"), QJsonObject{{QStringLiteral("checked"), record->isChecked()},
                                                           {QStringLiteral("enabled"), record->isEnabled()},
                                                           {QStringLiteral("toolTip"), record->toolTip()}});
        state.insert(QStringLiteral("user"), toolBar->GetNameSelector()->text());
        state.insert(QStringLiteral("measurement"), toolBar->GetMeasurementSelector()->text());
        state.insert(QStringLiteral("highScoresEnabled"), toolBar->GetHighScoresButton()->isEnabled());
    }
    if (IWindowGame* game = m_window->GetGame()) {
        const KNProfile profile = game->CurrentProfile();
        state.insert(
            QStringLiteral("profile"),
            QJsonObject{{QStringLiteral("icon"), profile.IconName},
                        {QStringLiteral("target"), profile.UedId.toString()},
                        {QStringLiteral("targetName"),
                         Measurement(profile.UedId) ? Measurement(profile.UedId)->GetLongName() : QString()},
                        {QStringLiteral("measurement"), profile.DependentAxisId.toString()}});
        state.insert(QStringLiteral("player"), game->CurrentUserName());
        state.insert(QStringLiteral("motionSensor"),
                     QJsonObject{{QStringLiteral("id"), game->MotionSensorId().toString()},
                                 {QStringLiteral("taken"), game->HasMotionSensor()},
                                 {QStringLiteral("available"), game->IsMotionSensorAvailable()}});
        state.insert(QStringLiteral("modified"), game->IsModified());
    }
    // Without a current experiment both keys are absent, which is not the same as "sampling" being
    // false.
    if (ZExperimentControl* control = ZExperimentControl::GetCurrent()) {
        state.insert(QStringLiteral("sampling"), control->IsSampling());
        state.insert(QStringLiteral("experimentState"), int(control->GetState()));
    }
    KinetraView* view = m_window->GetView();
    if (!view)
        return state;
    // The place is given for a hidden clock too, so "visible" has to be read along with it.
    if (KNCountDownClock* clock = view->GetClock()) {
        state.insert(
            QStringLiteral("clock"),
            QJsonObject{{QStringLiteral("visible"), clock->isVisible()},
                        {QStringLiteral("screen"), Rect(ScreenRect(*view, clock->sceneBoundingRect()))}});
    }
    if (KNLineGraph* graph = view->GetLineGraph()) {
        // The rectangles are in screen pixels, while the axis limits below are in the units of the
        // axes.
        QJsonObject plot{{QStringLiteral("graph"), Rect(ScreenRect(*view, graph->sceneBoundingRect()))}};
        if (KNPlotArea* area = graph->GetGamePlotArea())
            plot.insert(QStringLiteral("data"),
                        Rect(ScreenRect(*view, area->GetDataArea()->sceneBoundingRect())));
        if (KNLinearAxis* x = graph->GetIndependentAxis()) {
            plot.insert(QStringLiteral("xMin"), x->GetMinimum());
            plot.insert(QStringLiteral("xMax"), x->GetMaximum());
        }
        if (KNLinearAxis* y = graph->GetFirstDependentAxis()) {
            plot.insert(QStringLiteral("yMin"), y->GetMinimum());
            plot.insert(QStringLiteral("yMax"), y->GetMaximum());
        }
        // The curve fits on the graph: each label's text and place.
        QJsonArray fits;
        for (KNCurveFitDisplayItem* fit : KNGraphCurveFitMenu(*graph).GetFits()) {
            // A fit without a label is passed over, so the list can be shorter than the number of
            // fits.
            const QGraphicsSimpleTextItem* label = fit->GetLabel();
            if (!label)
                continue;
            fits.append(
                QJsonObject{{QStringLiteral("label"), label->text()},
                            {QStringLiteral("visible"), label->isVisible()},
                            {QStringLiteral("screen"), Rect(ScreenRect(*view, label->sceneBoundingRect()))}});
        }
        plot.insert(QStringLiteral("fits"), fits);
        state.insert(QStringLiteral("plot"), plot);
    }
    // What each meter shows: its digits, its labels' texts as painted and
    // whether the measurement's label has the height its text needs.
    const auto meter = [&](KNDataDigits* digits) {
        QJsonObject out;
        if (!digits)
            return out;
        out.insert(QStringLiteral("value"), digits->GetValueElement()->GetText());
        // The cast gives null for a missing selector or one of another class, and the keys are
        // then left out. A "labelHeight" of 18 with "labelNeeds" of 32 means that the text does
        // not fit.
        if (auto* label = qobject_cast<ZDataSelectorGraphicsItem*>(digits->GetMeasurementSelector())) {
            out.insert(QStringLiteral("label"), label->GetShownText());
            out.insert(QStringLiteral("labelHeight"), label->size().height());
            out.insert(QStringLiteral("labelNeeds"), label->effectiveSizeHint(Qt::PreferredSize).height());
        }
        if (auto* run = qobject_cast<ZDataSelectorGraphicsItem*>(digits->GetRunSelector())) {
            // "run" is empty while the selector is hidden, but "runFull" is given in either case.
            out.insert(QStringLiteral("run"), digits->IsRunSelectorShown() ? run->GetShownText() : QString());
            out.insert(QStringLiteral("runFull"), run->GetLabelText());
        }
        return out;
    };
    state.insert(QStringLiteral("meters"),
                 QJsonObject{{QStringLiteral("measurement"), meter(view->GetMeasurementDigits())},
                             {QStringLiteral("score"), meter(view->GetScoreDigits())}});
    return state;
}

// Reports the visible dialogs whether or not they are ready for use. A driver can ask again until
// "settled" and "drawn" are both true before it clicks or takes a picture.
QJsonObject EmulatedGameControl::Dialogs() const
{
    QJsonArray list;
    for (ZAppDialog* dialog : OpenDialogs()) {
        QJsonObject entry{{QStringLiteral("class"), QString::fromLatin1(dialog->metaObject()->className())},
                          {QStringLiteral("geometry"), Rect(dialog->geometry())}};
        QJsonArray data;
        for (QObject* child : dialog->children()) {
            // Data objects are recognised by a class name ending in "Data", and just among the
            // dialog's direct children. One with another name or deeper in the tree would not show
            // up here.
            if (QByteArray(child->metaObject()->className()).endsWith("Data"))
                data.append(Describe(*child));
        }
        entry.insert(QStringLiteral("data"), data);
        // What a message box of the game says.
        if (const QObject* qml = dialog->FindQmlDialog()) {
            // A QML dialog without such a property gives an invalid variant, which turns into an
            // empty string.
            entry.insert(QStringLiteral("title"), qml->property("title").toString());
            entry.insert(QStringLiteral("message"), qml->property("message").toString());
        }
        // The item that has the keyboard in the dialog: its text, or its
        // class where it has none.
        if (QQuickItem* focus = dialog->activeFocusItem()) {
            const QString text = focus->property("text").toString();
            entry.insert(QStringLiteral("focus"),
                         text.isEmpty() ? QString::fromLatin1(focus->metaObject()->className()) : text);
        }
        entry.insert(QStringLiteral("active"), dialog->isActive());
        const bool settled = IsSettled(*dialog);
        entry.insert(QStringLiteral("settled"), settled);
        // The order matters: the first call of IsDrawnSinceSettled sets the mark, so it must not
        // run before the dialog has settled. Otherwise a frame drawn in the middle of a fade would
        // count as the finished picture.
        entry.insert(QStringLiteral("drawn"), settled && IsDrawnSinceSettled(*dialog));
        // Reads 0 as long as no frame counter has been installed on the dialog.
        entry.insert(QStringLiteral("frames"), dialog->property(kFramesShown).toInt());
        list.append(entry);
    }
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("dialogs"), list}};
}

// Answers with the first match in the open dialogs. It does not wait for a dialog to settle, so
// the place may still change if asked for too early.
QJsonObject EmulatedGameControl::Find(const QString& text) const
{
    for (ZAppDialog* dialog : OpenDialogs()) {
        if (QQuickItem* item = FindItemWithText(dialog->contentItem(), text)) {
            // An item's own x and y are relative to its parent, so the centre is mapped through
            // the scene, which shares the window's coordinates. An 80 by 20 item at (40, 100) has
            // its centre at (80, 110); in a window at (500, 300) that is (580, 410) on the screen.
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const QPoint screen = dialog->mapToGlobal(centre.toPoint());
            return QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("x"), screen.x()},
                               {QStringLiteral("y"), screen.y()},
                               {QStringLiteral("w"), item->width()},
                               {QStringLiteral("h"), item->height()}};
        }
    }
    return Error(QStringLiteral("not found"));
}

// Looks up a widget by its object name, within the active modal widget and nowhere else. It serves
// widget dialogs such as a file dialog, whereas Find serves the QML ones.
QJsonObject EmulatedGameControl::Widget(const QString& name) const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return Error(QStringLiteral("no modal dialog"));
    // Several widgets can share a name, so hidden ones are passed over and the first visible one
    // is taken.
    for (QWidget* widget : modal->findChildren<QWidget*>(name)) {
        if (!widget->isVisible())
            continue;
        // Stays empty for widgets that are not a line edit, a combo box or a button.
        QString text;
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            text = edit->text();
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            text = combo->currentText();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("x"), centre.x()},
                           {QStringLiteral("y"), centre.y()},
                           {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                           {QStringLiteral("enabled"), widget->isEnabled()},
                           {QStringLiteral("text"), text}};
    }
    return Error(QStringLiteral("not found"));
}

// Tells where a tool bar button is without pressing it, so that a driver can click there with a
// real pointer.
QJsonObject EmulatedGameControl::Button(const QString& name) const
{
    KNToolBar* toolBar = m_window ? m_window->GetToolBar() : nullptr;
    if (!toolBar)
        return Error(QStringLiteral("no tool bar"));
    // The words belong to the commands and not to the tool bar, so a translated label or tool tip
    // does not affect them. The buttons are asked for anew on each call and no pointer is kept.
    const std::pair<const char*, QToolButton*> buttons[] = {
        {"highscores", toolBar->GetHighScoresButton()}, {"journal", toolBar->GetJournalButton()},
        {"snapshot", toolBar->GetSnapshotButton()},     {"documents", toolBar->GetDocumentsButton()},
        {"names", toolBar->GetNameSelector()},          {"info", toolBar->GetInfoButton()},
    };
    for (const auto& [key, button] : buttons) {
        if (name != QLatin1String(key))
            continue;
        // A known but missing or hidden button gets another error than an unknown name. A disabled
        // one is no error; "enabled" reports it.
        if (!button || !button->isVisible())
            return Error(QStringLiteral("not shown"));
        const QPoint centre = button->mapToGlobal(button->rect().center());
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("x"), centre.x()},
                           {QStringLiteral("y"), centre.y()},
                           {QStringLiteral("w"), button->width()},
                           {QStringLiteral("h"), button->height()},
                           {QStringLiteral("enabled"), button->isEnabled()},
                           {QStringLiteral("toolTip"), button->toolTip()}};
    }
    return Error(QStringLiteral("no such button"));
}

// Reads the same target points that ArmScript gives to the rig. If the target is not in the
// repository, "ok" is false but the id is still given. If just its data set is missing, "ok" is
// true and the list is empty.
QJsonObject EmulatedGameControl::Target() const
{
    IWindowGame* game = m_window ? m_window->GetGame() : nullptr;
    if (!game)
        return Error(QStringLiteral("no game"));
    const ZDataMeasurement* target = Measurement(game->CurrentProfile().UedId);
    QJsonArray values;
    for (double value : Values(target ? target->FindDataSet(kTargetGroup, 1) : nullptr))
        values.append(value);
    return QJsonObject{{QStringLiteral("ok"), target != nullptr},
                       {QStringLiteral("id"), game->CurrentProfile().UedId.toString()},
                       {QStringLiteral("values"), values}};
}

QJsonObject EmulatedGameControl::Runs() const
{
    IWindowGame* game = m_window ? m_window->GetGame() : nullptr;
    if (!game)
        return Error(QStringLiteral("no game"));
    const KNProfile profile = game->CurrentProfile();
    const ZDataMeasurement* measured = Measurement(profile.DependentAxisId);
    QJsonArray runs;
    // Run numbers start at 1. When the measurement is not found the loop does not start, and the
    // answer is an empty list with "ok" true.
    for (int run = 1; measured && run <= kMaxRuns; ++run) {
        const ZDataSet* dataSet = measured->FindDataSet(kRunGroup, run);
        // A gap does not end the search: with runs 1 and 3 present and 2 missing, both are
        // reported under their own numbers.
        if (!dataSet)
            continue;
        const QVector<double> times = Times(dataSet);
        const QVector<double> values = Values(dataSet);
        QJsonArray t;
        QJsonArray v;
        // Stops at the shorter list, so "times" and "values" have equal lengths in the answer:
        // five times and four values give four pairs.
        for (int i = 0; i < times.size() && i < values.size(); ++i) {
            t.append(times[i]);
            v.append(values[i]);
        }
        // The run's parameters by name, as the document keeps them.
        QJsonObject parameters;
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        ZParameterGroup* group = manager ? manager->GetGroup() : nullptr;
        // Without a manager or a group the list is empty, so the manager is used inside the loop
        // only when it exists.
        for (const ZParameterGroup::Definition& definition :
             group ? group->GetDefinitions() : QList<ZParameterGroup::Definition>()) {
            QVariant value;
            // A result of 0 means the value was found. Parameters that have no value for this run
            // are left out and not reported as empty.
            if (manager->GetRunParameterValue(value, uint32_t(run), definition.id) == 0 && value.isValid())
                parameters.insert(definition.name, value.toString());
        }
        runs.append(QJsonObject{{QStringLiteral("run"), run},
                                {QStringLiteral("name"), dataSet->GetName()},
                                {QStringLiteral("parameters"), parameters},
                                {QStringLiteral("times"), t},
                                {QStringLiteral("values"), v}});
    }
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("runs"), runs}};
}
