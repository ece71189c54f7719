#include "Plot/ZAppDialog.h"

#include "fakes/FakeGUIAppearance.h"
#include "support/MessageCapture.h"
#include "support/TestPicture.h"
#include "support/TestTimeScale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPalette>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

QString Fixture(const char* name)
{
    return QUrl::fromLocalFile(QStringLiteral(KINETRA_FIXTURES_DIR "/Plot/qml/") + QLatin1String(name))
        .toString();
}

// Runs `action` once the dialog's event loop has started.
void WhenRunning(int delayMs, std::function<void()> action)
{
    QTimer::singleShot(delayMs, std::move(action));
}

// Waits, processing events, until `done` or the time runs out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ScaledMs(timeoutMs))
        QTest::qWait(10);
    return done();
}

// What the window shows: the scene graph's own grab, or, on platforms whose
// backing store cannot hand its image to the scene graph (offscreen), the
// screen's grab of the window.
QImage Picture(QQuickWindow& window)
{
    QImage image = window.grabWindow();
    if (image.isNull())
        image = window.screen()->grabWindow(window.winId()).toImage();
    return image;
}

// The document manager a file list asks for importable names.
class FakeDocumentManager : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QStringList GetImportDocumentNames() const { return names; }

    QStringList names{QStringLiteral("Ramp.kin"), QStringLiteral("Walk.kin")};
};

// The items below `item` (at any depth) with the object name.
QList<QQuickItem*> ItemsNamed(QQuickItem* item, const QString& name)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        found += ItemsNamed(child, name);
    }
    return found;
}

class ZAppDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    void SetUp() override
    {
        m_owner = std::make_unique<QWidget>();
        m_owner->setGeometry(50, 60, 640, 480);
        m_owner->show();
    }

    QString SavePicture(const QImage& image, const QString& name)
    {
        return SaveTestPicture(image, name, m_folder);
    }

    QQuickItem* Item(ZAppDialog& dialog, const char* name)
    {
        return dialog.rootObject()->findChild<QQuickItem*>(QLatin1String(name));
    }

    QQmlEngine m_engine;
    std::unique_ptr<QWidget> m_owner;
    QTemporaryDir m_folder;
};

} // namespace

TEST_F(ZAppDialogTest, QmlWithoutItsDialogObjectCannotRun)
{
    for (const char* file : {"NoDialogObject.qml", "Broken.qml", "Missing.qml"}) {
        SCOPED_TRACE(file);
        MessageCapture messages;
        ZAppDialog dialog(Fixture(file), &m_engine, m_owner.get());
        EXPECT_FALSE(dialog.IsInitialised());
        EXPECT_EQ(dialog.exec(), -1);
        EXPECT_TRUE(messages.GetLines().contains(QStringLiteral("ZAppDialog failed to initialize")));
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(ZAppDialogTest, SetsItselfUpOverItsOwner)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    EXPECT_TRUE(dialog.IsInitialised());
    EXPECT_EQ(dialog.geometry(), m_owner->geometry());
    EXPECT_EQ(dialog.modality(), Qt::ApplicationModal);
    EXPECT_TRUE(dialog.flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.color(), QColor(Qt::transparent));
    // The first level's dialog object counts, not the deeper one.
    EXPECT_EQ(dialog.FindQmlDialog()->parent(), dialog.rootObject());
}

TEST_F(ZAppDialogTest, ForceCloseEndsExecWithoutTheClosingAnimation)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    QSignalSpy closing(dialog.FindQmlDialog(), SIGNAL(closeAnimationStarted()));
    // Timed from the close, not from the start: showing the dialog takes
    // long on a loaded machine under the sanitizers.
    QElapsedTimer timer;
    WhenRunning(50, [&] {
        timer.start();
        dialog.ForceClose();
    });
    EXPECT_EQ(dialog.exec(), -1);
    ASSERT_TRUE(timer.isValid());
    EXPECT_LT(timer.elapsed(), 450); // the closing animation alone takes 500 ms
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(dialog.IsExecuting());
    // It can be shown again.
    WhenRunning(50, [&] { QMetaObject::invokeMethod(dialog.FindQmlDialog(), "done", Q_ARG(int, 7)); });
    EXPECT_EQ(dialog.exec(), 7);
}

TEST_F(ZAppDialogTest, RecursiveExecReturnsAtOnceAndWarns)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    MessageCapture messages;
    int inner = 0;
    WhenRunning(50, [&] {
        inner = dialog.exec();
        dialog.ForceClose();
    });
    EXPECT_EQ(dialog.exec(), -1);
    EXPECT_EQ(inner, -1);
    EXPECT_TRUE(messages.GetLines().contains(QStringLiteral("ZAppDialog::exec: Recursive call detected")));
}

TEST_F(ZAppDialogTest, FontScaleMultipliesTheQmlFontSizes)
{
    struct Case
    {
        double scale;
        int title;
        int menuItem;
    };
    const Case cases[] = {{1.2, 14, 12}, {1.0, 12, 10}, {2.0, 24, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        FakeGUIAppearance appearance(c.scale);
        ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
        QObject* qml = dialog.FindQmlDialog();
        EXPECT_EQ(qml->property("titleFontSize").toInt(), c.title);
        EXPECT_EQ(qml->property("bodyFontSize").toInt(), c.title);
        dialog.ScaleQmlChildProperty("confirmDeletePrompt", "menuItemFontSize");
        const auto prompts =
            dialog.rootObject()->findChildren<QObject*>(QStringLiteral("confirmDeletePrompt"));
        ASSERT_EQ(prompts.size(), 2);
        for (QObject* prompt : prompts)
            EXPECT_EQ(prompt->property("menuItemFontSize").toInt(), c.menuItem);
    }
    // No appearance object: sizes stay as the QML wrote them.
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    EXPECT_EQ(dialog.FindQmlDialog()->property("titleFontSize").toInt(), 12);
}

TEST_F(ZAppDialogTest, FollowsItsOwnerWhileOpen)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    QRect seen;
    WhenRunning(50, [&] {
        m_owner->move(120, 90);
        m_owner->resize(700, 500);
        QTest::qWait(20);
        seen = dialog.geometry();
        dialog.ForceClose();
    });
    dialog.exec();
    EXPECT_EQ(seen.topLeft(), m_owner->geometry().topLeft());
    EXPECT_EQ(seen.size(), QSize(700, 500));
    // The QML root follows the view's size.
    EXPECT_EQ(dialog.rootObject()->width(), 700);
}

TEST_F(ZAppDialogTest, OwnerDeletedWhileOpenEndsExecWithMinusOne)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    WhenRunning(50, [&] { m_owner.reset(); });
    EXPECT_EQ(dialog.exec(), -1);
    EXPECT_EQ(dialog.GetOwner(), nullptr);
}

TEST_F(ZAppDialogTest, ClickingOkOfTheWarningDialogEndsWithOne)
{
    // The owner shows a plain green the dialog must let through, dimmed.
    QPalette green = m_owner->palette();
    green.setColor(QPalette::Window, QColor(0, 200, 0));
    m_owner->setPalette(green);
    m_owner->setAutoFillBackground(true);
    ZAppDialog dialog(Fixture("WarningDialog.qml"), &m_engine, m_owner.get());
    ASSERT_TRUE(dialog.IsInitialised());
    QObject* qml = dialog.FindQmlDialog();
    QSignalSpy opened(qml, SIGNAL(openAnimationStopped()));
    QSignalSpy closed(qml, SIGNAL(closeAnimationStopped()));
    auto* box = qobject_cast<QQuickItem*>(qml);
    QImage picture;
    QRectF boxRect; // where the open dialog sits in the window
    QRectF closeRect;
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return opened.count() > 0; }));
        QTest::qWait(50);
        picture = Picture(dialog);
        boxRect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QQuickItem* close = Item(dialog, "closeButton");
        closeRect = close->mapRectToScene(QRectF(0, 0, close->width(), close->height()));
        QQuickItem* ok = Item(dialog, "okButton");
        const QPointF centre = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, centre.toPoint());
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(closed.count(), 1); // a click closes with the animation
    ASSERT_FALSE(picture.isNull());
    SavePicture(picture, QStringLiteral("warning-dialog.png"));

    // The dialog sits in the middle of the owner: the title bar in the
    // dialog's blue, the body on the "#4385ba" panel.
    EXPECT_NEAR(boxRect.center().x(), 320, 1);
    EXPECT_NEAR(boxRect.center().y(), 240, 1);
    const QPoint titleBar = (boxRect.topLeft() + QPointF(5, 3)).toPoint();
    EXPECT_EQ(picture.pixelColor(titleBar).rgb(), QColor(0x00, 0x66, 0xb0).rgb());
    const QPoint panel = (boxRect.bottomLeft() + QPointF(5, -5)).toPoint();
    EXPECT_EQ(picture.pixelColor(panel).rgb(), QColor(0x43, 0x85, 0xba).rgb());
    // Around it the owner stays visible, dimmed by the overlay: the window
    // itself shows it, whether or not a compositor blends what lies under.
    for (const QPoint& corner : {QPoint(5, 5), QPoint(634, 474)}) {
        const QColor overlay = picture.pixelColor(corner);
        EXPECT_EQ(overlay.alpha(), 0xFF);
        EXPECT_EQ(overlay.red() + overlay.blue(), 0);
        EXPECT_NEAR(overlay.green(), 200 * (255 - 0xBE) / 255, 3);
    }
    // The close button is a white cross on the title bar, not a blank box.
    ASSERT_GE(closeRect.width(), 10);
    ASSERT_TRUE(boxRect.contains(closeRect));
    int white = 0;
    int blue = 0;
    for (int y = int(closeRect.top()); y < int(closeRect.bottom()); ++y) {
        for (int x = int(closeRect.left()); x < int(closeRect.right()); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            white += qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
            blue += pixel == QColor(0x00, 0x66, 0xb0).rgb();
        }
    }
    const double area = closeRect.width() * closeRect.height();
    EXPECT_GT(white, 10);
    EXPECT_GT(blue, area / 2);
}

TEST_F(ZAppDialogTest, FileListImportsTheClickedRow)
{
    FakeDocumentManager documents;
    m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), &documents);
    ZAppDialog dialog(Fixture("FileList.qml"), &m_engine, m_owner.get());
    ASSERT_TRUE(dialog.IsInitialised());
    QObject* qml = dialog.FindQmlDialog();
    QSignalSpy opened(qml, SIGNAL(openAnimationStopped()));
    QSignalSpy imported(qml, SIGNAL(importFile(QString)));
    bool enabledBefore = true;
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return opened.count() > 0; }));
        QTest::qWait(50);
        SavePicture(Picture(dialog), QStringLiteral("file-list.png"));
        QQuickItem* import = Item(dialog, "importButton");
        enabledBefore = import->isEnabled();
        auto* list = Item(dialog, "fileListView");
        // The first row.
        const QPointF row = list->mapToScene(QPointF(list->width() / 2, 5));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, row.toPoint());
        QTest::qWait(20);
        const QPointF centre = import->mapToScene(QPointF(import->width() / 2, import->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, centre.toPoint());
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_FALSE(enabledBefore);
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.at(0).at(0).toString(), QStringLiteral("Ramp.kin"));
    m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), nullptr);
}

TEST_F(ZAppDialogTest, FileListShowsOddNamesAsTheyAreAndImportsThemUnchanged)
{
    FakeDocumentManager documents;
    documents.names = QStringList{QStringLiteral("Lab <b>1</b>.kin"), QStringLiteral("a?*\\/:<>|\"b.kin"),
                                  QStringLiteral("../../outside.kin"), QStringLiteral(".."),
                                  QStringLiteral("<img src=\"file:///tmp/x.png\">.kin")};
    m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), &documents);
    ZAppDialog dialog(Fixture("FileList.qml"), &m_engine, m_owner.get());
    ASSERT_TRUE(dialog.IsInitialised());
    QObject* qml = dialog.FindQmlDialog();
    QSignalSpy opened(qml, SIGNAL(openAnimationStopped()));
    QSignalSpy imported(qml, SIGNAL(importFile(QString)));
    QStringList shown;
    QStringList misdrawn;
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return opened.count() > 0; }));
        QTest::qWait(50);
        SavePicture(Picture(dialog), QStringLiteral("file-list-odd-names.png"));
        auto* list = Item(dialog, "fileListView");
        for (QQuickItem* text : ItemsNamed(list, QStringLiteral("fileNameText"))) {
            const QString name = text->property("text").toString();
            shown.append(name);
            // Drawn as plain text, every character takes its room: read as
            // markup, the tags would vanish and the text would be narrower.
            const QFontMetricsF metrics(text->property("font").value<QFont>());
            if (std::abs(text->implicitWidth() - metrics.horizontalAdvance(name)) > 2)
                misdrawn.append(name);
        }
        // The third row: the name that looks like a way up the folders.
        QQuickItem* third = nullptr;
        for (QQuickItem* text : ItemsNamed(list, QStringLiteral("fileNameText")))
            if (text->property("text").toString() == documents.names.at(2))
                third = text->parentItem();
        ASSERT_NE(third, nullptr);
        const QPointF row = third->mapToScene(QPointF(third->width() / 2, third->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, row.toPoint());
        QTest::qWait(20);
        QQuickItem* import = Item(dialog, "importButton");
        const QPointF centre = import->mapToScene(QPointF(import->width() / 2, import->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, centre.toPoint());
    });
    EXPECT_EQ(dialog.exec(), 1);
    std::sort(shown.begin(), shown.end());
    QStringList expected = documents.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(misdrawn.isEmpty()) << misdrawn.join(QLatin1Char('\n')).toStdString();
    // The list hands the name on exactly; the document manager alone turns
    // it into a path, and refuses any that is not a plain name in its folder.
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.at(0).at(0).toString(), QStringLiteral("../../outside.kin"));
    m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), nullptr);
}

#include "ZAppDialogTest.moc"

// What the program registers first thing in main: every dialog base of the
// plot library is readable from the resource tree.
TEST(ZAppDialogResources, RegisteringMakesEveryDialogBaseReadable)
{
    ZAppDialog::RegisterResources();
    ZAppDialog::RegisterResources();
    for (const char* name :
         {"ZAppOverLay.qml", "ZAppDialog.qml", "ZAppWarningDialog.qml", "ZAppConfirmationPopupPrompt.qml",
          "ZAppFileList.qml", "KNPushButtonStyle.qml"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(":/Resources/QML/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("import QtQuick"));
    }
}
