/*
 * Drives ZAppDialog and its QML dialogs from end to end, with real windows, event loops and
 * synthetic mouse and key input. Because exec blocks, a test first queues an action with
 * WhenRunning and then calls exec. The action runs inside the dialog's loop, notes what it sees in
 * local variables and brings the dialog to its end; most checks follow once exec has returned.
 * ZAppDialogTest holds the owner window, the engine and a picture folder, and DocumentViewerTest
 * adds a viewer with a fake manager, which QML reaches through the context property
 * DocumentManager.
 */
#include "Plot/ZAppDialog.h"

#include "fakes/FakeGUIAppearance.h"
#include "support/MessageCapture.h"
#include "support/TestPicture.h"
#include "support/TestTimeScale.h"

#include <QAbstractListModel>
#include <QDateTime>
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
#include <string>

namespace {

// Gives the file URL as a string, the form the dialog takes its source in. Whether the file exists
// is not checked here.
QString Fixture(const char* name)
{
    return QUrl::fromLocalFile(QStringLiteral(KINETRA_FIXTURES_DIR "/Plot/qml/") + QLatin1String(name))
        .toString();
}

// Runs `action` once the dialog's event loop has started.
void WhenRunning(int delayMs, std::function<void()> action)
{
    // A single shot fires only while events are processed, so it can be queued, even with a delay
    // of 0, before exec blocks the test. Whatever the action captures by reference must still
    // exist when it runs.
    QTimer::singleShot(delayMs, std::move(action));
}

// Waits, processing events, until `done` or the time runs out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ScaledMs(timeoutMs))
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts. The function passed in must therefore bear repeated calls.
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
    // Q_INVOKABLE lets QML call it by name. A test that wants other names replaces the list before
    // the dialog is built.
    Q_INVOKABLE QStringList GetImportDocumentNames() const { return names; }

    QStringList names{QStringLiteral("Ramp.kin"), QStringLiteral("Walk.kin")};
};

// The items below `item` (at any depth) with the object name.
QList<QQuickItem*> ItemsNamed(QQuickItem* item, const QString& name)
{
    // Walks the visual tree, because items that a view creates from its delegate hang there and
    // need not be QObject children of the view. A match is listed before the matches inside it.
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
    // Qt wants the backend chosen before the first quick window is created, hence here and not in
    // SetUp. The software renderer works without a graphics card.
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    void SetUp() override
    {
        m_owner = std::make_unique<QWidget>();
        // Checks further down rest on this size: a centred dialog has its middle at 320, 240.
        m_owner->setGeometry(50, 60, 640, 480);
        m_owner->show();
    }

    QString SavePicture(const QImage& image, const QString& name)
    {
        return SaveTestPicture(image, name, m_folder);
    }

    QQuickItem* Item(ZAppDialog& dialog, const char* name)
    {
        // Searches QObject children at any depth, unlike ItemsNamed, which follows the visual
        // tree. Gives null when nothing bears the name.
        return dialog.rootObject()->findChild<QQuickItem*>(QLatin1String(name));
    }

    // Dialogs borrow the engine by pointer, so it has to outlive them. They are locals of a test
    // or are reset in TearDown, and so go first.
    QQmlEngine m_engine;
    std::unique_ptr<QWidget> m_owner;
    QTemporaryDir m_folder;
};

} // namespace

// Whatever keeps the dialog object from being found, exec must refuse with -1 and a message. No
// action is queued here, so an exec that did start its loop would not come back.
TEST_F(ZAppDialogTest, QmlWithoutItsDialogObjectCannotRun)
{
    for (const char* file : {"NoDialogObject.qml", "Broken.qml", "Missing.qml"}) {
        SCOPED_TRACE(file);
        // Created before the dialog, so that messages from its constructor are caught as well.
        MessageCapture messages;
        ZAppDialog dialog(Fixture(file), &m_engine, m_owner.get());
        EXPECT_FALSE(dialog.IsInitialised());
        EXPECT_EQ(dialog.exec(), -1);
        EXPECT_TRUE(messages.GetLines().contains(QStringLiteral("ZAppDialog failed to initialize")));
        EXPECT_FALSE(dialog.isVisible());
    }
}

// The window is a transparent, frameless sheet exactly over its owner, and the dialog proper is an
// object inside it. Application modality keeps input from the program's other windows meanwhile.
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
    // The signal is declared in QML and has no C++ member to point to, so the spy needs the SIGNAL
    // text form.
    QSignalSpy closing(dialog.FindQmlDialog(), SIGNAL(closeAnimationStarted()));
    // Timed from the close, not from the start: showing the dialog takes
    // long on a loaded machine under the sanitizers.
    QElapsedTimer timer;
    WhenRunning(50, [&] {
        timer.start();
        dialog.ForceClose();
    });
    EXPECT_EQ(dialog.exec(), -1);
    // Proves that the action ran; without it the elapsed time would come from a timer that was
    // never started.
    ASSERT_TRUE(timer.isValid());
    EXPECT_LT(timer.elapsed(), 450); // the closing animation alone takes 500 ms
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(dialog.IsExecuting());
    // It can be shown again.
    WhenRunning(50, [&] { QMetaObject::invokeMethod(dialog.FindQmlDialog(), "done", Q_ARG(int, 7)); });
    // The number given to done comes back from exec, and the -1 of the earlier forced close must
    // not linger.
    EXPECT_EQ(dialog.exec(), 7);
}

TEST_F(ZAppDialogTest, RecursiveExecReturnsAtOnceAndWarns)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    MessageCapture messages;
    // Starts at a value other than -1, so the check below shows that the inner call really
    // returned it.
    int inner = 0;
    WhenRunning(50, [&] {
        // Called from inside the outer loop. If it started a loop of its own, the ForceClose after
        // it would not be reached.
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
    // The QML sizes are 12 for title and body and 10 for menu items, as the 1.0 case shows. At 1.2
    // the title's 14.4 ends up as 14, and the menu item's 12 is exact.
    const Case cases[] = {{1.2, 14, 12}, {1.0, 12, 10}, {2.0, 24, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Must exist before the dialog, because title and body sizes are already scaled when the
        // constructor is done.
        FakeGUIAppearance appearance(c.scale);
        ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
        QObject* qml = dialog.FindQmlDialog();
        EXPECT_EQ(qml->property("titleFontSize").toInt(), c.title);
        EXPECT_EQ(qml->property("bodyFontSize").toInt(), c.title);
        // Sizes on child objects are scaled only on request, by object name and property. Two
        // objects bear this name, and both must be reached.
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
        // Moving and resizing reach the dialog through events, so the loop gets a moment before
        // the geometry is read.
        QTest::qWait(20);
        seen = dialog.geometry();
        dialog.ForceClose();
    });
    dialog.exec();
    // Compared with the owner's real position and not with 120, 90: move places the window frame,
    // while geometry leaves the frame out.
    EXPECT_EQ(seen.topLeft(), m_owner->geometry().topLeft());
    EXPECT_EQ(seen.size(), QSize(700, 500));
    // The QML root follows the view's size.
    EXPECT_EQ(dialog.rootObject()->width(), 700);
}

TEST_F(ZAppDialogTest, OwnerDeletedWhileOpenEndsExecWithMinusOne)
{
    ZAppDialog dialog(Fixture("BareDialog.qml"), &m_engine, m_owner.get());
    // Deletes the owner widget while exec is still running above it.
    WhenRunning(50, [&] { m_owner.reset(); });
    EXPECT_EQ(dialog.exec(), -1);
    // The dialog's pointer to its owner must have cleared itself and not be left dangling.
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
    // Both spies are attached before exec, since the opening animation runs inside it.
    QSignalSpy opened(qml, SIGNAL(openAnimationStopped()));
    QSignalSpy closed(qml, SIGNAL(closeAnimationStopped()));
    auto* box = qobject_cast<QQuickItem*>(qml);
    // Filled in while the dialog is open and checked after exec, when the window no longer shows
    // it.
    QImage picture;
    QRectF boxRect; // where the open dialog sits in the window
    QRectF closeRect;
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return opened.count() > 0; }));
        // After the animation's end, a little more time lets the settled state be painted before
        // the grab.
        QTest::qWait(50);
        picture = Picture(dialog);
        // Scene coordinates are window coordinates, so at a device pixel ratio of 1 these
        // rectangles index the picture directly.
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
    // Sampled 5 pixels in and 3 down, so that the pixel lies within the title bar and not on the
    // outer edge; the panel below is sampled 5 pixels in from its corner.
    const QPoint titleBar = (boxRect.topLeft() + QPointF(5, 3)).toPoint();
    EXPECT_EQ(picture.pixelColor(titleBar).rgb(), QColor(0x00, 0x66, 0xb0).rgb());
    const QPoint panel = (boxRect.bottomLeft() + QPointF(5, -5)).toPoint();
    EXPECT_EQ(picture.pixelColor(panel).rgb(), QColor(0x43, 0x85, 0xba).rgb());
    // Around it the owner stays visible, dimmed by the overlay: the window
    // itself shows it, whether or not a compositor blends what lies under.
    for (const QPoint& corner : {QPoint(5, 5), QPoint(634, 474)}) {
        const QColor overlay = picture.pixelColor(corner);
        EXPECT_EQ(overlay.alpha(), 0xFF);
        // The owner's green has neither red nor blue, and a black overlay adds none.
        EXPECT_EQ(overlay.red() + overlay.blue(), 0);
        // Black with alpha 0xBE, which is 190, over a green of 200 leaves 200 * 65 / 255, or 50 in
        // whole numbers. The 3 allows for rounding in the blending.
        EXPECT_NEAR(overlay.green(), 200 * (255 - 0xBE) / 255, 3);
    }
    // The close button is a white cross on the title bar, not a blank box.
    ASSERT_GE(closeRect.width(), 10);
    // Outside the box the loops below would count pixels that do not belong to the dialog.
    ASSERT_TRUE(boxRect.contains(closeRect));
    // Pixels are counted rather than compared with a stored picture, so smoothed edges of the
    // cross do no harm. More than ten near-white pixels show the cross, and more than half in the
    // exact title blue show that the bar is visible around it.
    int white = 0;
    int blue = 0;
    for (int y = int(closeRect.top()); y < int(closeRect.bottom()); ++y) {
        for (int x = int(closeRect.left()); x < int(closeRect.right()); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Each comparison yields 0 or 1, so adding it counts the matching pixels.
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
    // Set before the dialog is built, so that its QML finds the name when it loads.
    m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), &documents);
    ZAppDialog dialog(Fixture("FileList.qml"), &m_engine, m_owner.get());
    ASSERT_TRUE(dialog.IsInitialised());
    QObject* qml = dialog.FindQmlDialog();
    QSignalSpy opened(qml, SIGNAL(openAnimationStopped()));
    QSignalSpy imported(qml, SIGNAL(importFile(QString)));
    // Starts as the wrong answer, so the check cannot pass if the action never reads the button.
    bool enabledBefore = true;
    WhenRunning(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return opened.count() > 0; }));
        QTest::qWait(50);
        SavePicture(Picture(dialog), QStringLiteral("file-list.png"));
        QQuickItem* import = Item(dialog, "importButton");
        // Read before a row is clicked: with nothing chosen, there is nothing to import.
        enabledBefore = import->isEnabled();
        auto* list = Item(dialog, "fileListView");
        // The first row.
        const QPointF row = list->mapToScene(QPointF(list->width() / 2, 5));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, row.toPoint());
        // Lets the choice of the row take effect and enable the button before that is clicked.
        QTest::qWait(20);
        const QPointF centre = import->mapToScene(QPointF(import->width() / 2, import->height() / 2));
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, centre.toPoint());
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_FALSE(enabledBefore);
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.at(0).at(0).toString(), QStringLiteral("Ramp.kin"));
    // The context does not own the object, and the engine outlives this function, so the entry is
    // cleared before the local manager goes away.
    m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), nullptr);
}

TEST_F(ZAppDialogTest, FileListShowsOddNamesAsTheyAreAndImportsThemUnchanged)
{
    FakeDocumentManager documents;
    // Markup, characters that some file systems forbid, and steps up the folders must all be
    // listed and handed on letter for letter.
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
        // Looked up by its text, since the order of visual children need not be the order of rows.
        // The click then goes to the middle of the text's parent item.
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
    // Both lists are sorted because the visual children come in no promised order; what matters is
    // that each name is shown, and shown once.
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

namespace {

// The document list a document viewer shows: the item that makes a new
// document first, then the documents; selecting one tells the manager's
// count, as the program's list does.
class FakeDocumentModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        // Starts above Qt::UserRole, clear of the roles Qt defines for itself.
        NameRole = Qt::UserRole + 1,
        ImageSourceRole,
        DocumentDateRole,
        IsCurrentDocumentRole,
        IsItemSelectableRole,
        IsItemSelectedRole,
    };
    struct Row
    {
        QString name;
        QString image;
        QDateTime date;
        bool current = false;
        bool selectable = true;
        bool selected = false;
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: an item, as parent, has no rows below it.
        return parent.isValid() ? 0 : rows.size();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index left over from a longer list gives an empty value and does not read past the
        // end.
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const Row& row = rows.at(index.row());
        switch (role) {
        case NameRole:
            return row.name;
        case ImageSourceRole:
            return row.image;
        case DocumentDateRole:
            return row.date;
        case IsCurrentDocumentRole:
            return row.current;
        case IsItemSelectableRole:
            return row.selectable;
        case IsItemSelectedRole:
            return row.selected;
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Selection is the only thing a view may change here; other roles are refused.
        if (!index.isValid() || role != IsItemSelectedRole)
            return false;
        rows[index.row()].selected = value.toBool();
        // Both signals go out after the value is stored, so whoever receives the count gets the
        // new total. They are sent even when the value stays the same.
        emit dataChanged(index, index, {role});
        emit SelectionCounted(SelectedCount());
        return true;
    }
    // QML delegates read the roles by these names, so the spelling has to match what the viewer's
    // QML uses.
    QHash<int, QByteArray> roleNames() const override
    {
        return {{NameRole, "name"},
                {ImageSourceRole, "imageSource"},
                {DocumentDateRole, "documentDate"},
                {IsCurrentDocumentRole, "isCurrentDocument"},
                {IsItemSelectableRole, "isItemSelectable"},
                {IsItemSelectedRole, "isItemSelected"}};
    }
    int SelectedCount() const
    {
        return int(std::count_if(rows.begin(), rows.end(), [](const Row& row) { return row.selected; }));
    }
    void ClearSelection()
    {
        // Goes through setData so that views hear of each change. Two selected rows send the
        // counts 1 and then 0; with none selected, nothing is sent.
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].selected)
                setData(index(i), false, IsItemSelectedRole);
        }
    }

    QVector<Row> rows;

signals:
    void SelectionCounted(int count);
};

// The document manager behind a viewer: records every request by name.
class FakeViewerManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* model READ GetModel CONSTANT)
public:
    explicit FakeViewerManager(const QString& thumbnail)
    {
        const QDateTime date(QDate(2026, 3, 7), QTime(9, 30));
        // The first row stands for making a document, so it has no date and cannot be selected.
        // Ramp is the current document. Positions matter: Walk is row 2, the index the rename test
        // expects.
        documents.rows = {{QStringLiteral("Create Document"), thumbnail, {}, false, false, false},
                          {QStringLiteral("Ramp"), thumbnail, date, true, true, false},
                          {QStringLiteral("Walk"), thumbnail, date, false, true, false}};
        // Passes the model's count on as the manager's own signal, the object that QML knows.
        connect(&documents, &FakeDocumentModel::SelectionCounted, this,
                &FakeViewerManager::DocumentSelectionChanged);
    }
    QObject* GetModel() { return &documents; }

    Q_INVOKABLE void OpenDocument(const QString& name) { calls.append(QStringLiteral("Open ") + name); }
    Q_INVOKABLE void NewDocument() { calls.append(QStringLiteral("New")); }
    Q_INVOKABLE bool RenameDocument(int index, const QString& oldName, const QString& newName)
    {
        // Both names go into one arg call, so a percent sign in the old name is not taken for the
        // place of the new one. Renaming Walk to Run3 gives "Rename 2 Walk Run3".
        calls.append(QStringLiteral("Rename %1 %2 %3").arg(index).arg(oldName, newName));
        return renameAnswer;
    }
    Q_INVOKABLE void CopySelectedDocuments() { calls.append(QStringLiteral("Copy")); }
    Q_INVOKABLE void OpenSelectedDocumentIn(const QRectF&) { calls.append(QStringLiteral("OpenIn")); }
    Q_INVOKABLE void CopySelectedDocumentToMyDocuments() { calls.append(QStringLiteral("CopyToMine")); }
    Q_INVOKABLE void DeleteSelectedDocuments() { calls.append(QStringLiteral("Delete")); }
    Q_INVOKABLE void ClearSelectedDocuments()
    {
        // Besides being recorded, the request is carried out, so the model's rows really lose
        // their selection and the count signal follows.
        calls.append(QStringLiteral("Clear"));
        documents.ClearSelection();
    }
    Q_INVOKABLE QStringList GetImportDocumentNames() const { return {}; }

    FakeDocumentModel documents;
    QStringList calls;
    bool renameAnswer = true;

signals:
    void DocumentSelectionChanged(int count);
    void CurrentDocumentDeleted();
};

// Sets the viewer up in a fixed order: the thumbnail file, the manager whose rows name it, the
// context property, and last the dialog, whose QML uses them all. A test that needs several fresh
// viewers calls TearDown and SetUp again itself.
class DocumentViewerTest : public ZAppDialogTest
{
protected:
    void SetUp() override
    {
        ZAppDialogTest::SetUp();
        QImage thumbnail(152, 152, QImage::Format_ARGB32);
        // One flat colour, so that a single pixel in the middle of a cell tells whether its
        // thumbnail was drawn.
        thumbnail.fill(QColor(0xe0, 0x40, 0x20));
        m_thumbnail = m_folder.filePath(QStringLiteral("thumbnail.png"));
        ASSERT_TRUE(thumbnail.save(m_thumbnail));
        m_manager = std::make_unique<FakeViewerManager>(QUrl::fromLocalFile(m_thumbnail).toString());
        m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), m_manager.get());
        m_dialog = std::make_unique<ZAppDialog>(Fixture("DocumentViewer.qml"), &m_engine, m_owner.get());
    }
    void TearDown() override
    {
        // The dialog goes first, so that none of its bindings is left to see the property turn
        // null. The manager stays until the next SetUp or the end of the fixture.
        m_dialog.reset();
        m_engine.rootContext()->setContextProperty(QStringLiteral("DocumentManager"), nullptr);
    }

    // The viewer's cells, in model order, once the grid shows them all.
    QList<QQuickItem*> Cells()
    {
        QList<QQuickItem*> cells;
        // Each try searches afresh, since the grid may still be creating cells. If time runs out,
        // the cells found so far are returned.
        WaitFor([&] {
            cells = ItemsNamed(m_dialog->rootObject(), QStringLiteral("documentCell"));
            return cells.size() == m_manager->documents.rows.size();
        });
        // Sorting by name gives model order only because the rows are alphabetical: Create
        // Document, Ramp, Walk.
        std::sort(cells.begin(), cells.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("documentName").toString() < b->property("documentName").toString();
        });
        return cells;
    }
    // Searches the tree anew at each call and gives null when no cell bears the name.
    QQuickItem* Cell(const QString& name)
    {
        for (QQuickItem* cell : Cells())
            if (cell->property("documentName").toString() == name)
                return cell;
        return nullptr;
    }
    QPoint CentreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void Click(QQuickItem* item) { QTest::mouseClick(m_dialog.get(), Qt::LeftButton, {}, CentreOf(item)); }
    void LongPress(QQuickItem* item)
    {
        QTest::mousePress(m_dialog.get(), Qt::LeftButton, {}, CentreOf(item));
        // Longer than Qt's default press-and-hold interval of 800 ms, so the release no longer
        // counts as a click.
        QTest::qWait(1200);
        QTest::mouseRelease(m_dialog.get(), Qt::LeftButton, {}, CentreOf(item));
        QTest::qWait(20);
    }
    QQuickItem* Thumbnail(const QString& name)
    {
        QQuickItem* cell = Cell(name);
        // value(0) gives null for an empty list, where at(0) would not allow it.
        return cell ? ItemsNamed(cell, QStringLiteral("thumbnail")).value(0) : nullptr;
    }
    QQuickItem* Named(const char* name) { return Item(*m_dialog, name); }
    bool InSelectionMode() { return m_dialog->FindQmlDialog()->property("isInSelectionMode").toBool(); }

    QString m_thumbnail;
    std::unique_ptr<FakeViewerManager> m_manager;
    std::unique_ptr<ZAppDialog> m_dialog;
};

} // namespace

TEST_F(DocumentViewerTest, AClickOpensTheDocumentOrMakesANewOneAndEndsWithOne)
{
    struct Case
    {
        const char* item;
        const char* call;
        bool overlay;
    };
    for (const Case& c : {Case{"Walk", "Open Walk", true}, Case{"Create Document", "New", false}}) {
        SCOPED_TRACE(c.item);
        // The fixture has already run SetUp once. Undoing and repeating it gives each case a new
        // dialog and an empty list of calls.
        TearDown();
        SetUp();
        ASSERT_TRUE(m_dialog->IsInitialised());
        bool overlayShown = false;
        WhenRunning(0, [&] {
            QQuickItem* thumbnail = Thumbnail(QLatin1String(c.item));
            ASSERT_NE(thumbnail, nullptr);
            QTest::qWait(600); // the cells' fade-in
            Click(thumbnail);
            // Read straight after the click, while the window still shows it. Opening an existing
            // document brings up the overlay; making a new one does not.
            overlayShown = Named("openingOverlay")->isVisible();
        });
        EXPECT_EQ(m_dialog->exec(), 1);
        // The whole list is compared, so a click that both opened and created would fail.
        EXPECT_EQ(m_manager->calls, QStringList{QLatin1String(c.call)});
        EXPECT_EQ(overlayShown, c.overlay);
    }
}

TEST_F(DocumentViewerTest, ALongPressSelectsAndTheToolbarActsOnTheSelectionOnly)
{
    ASSERT_TRUE(m_dialog->IsInitialised());
    QStringList afterCopy;
    // These flags start with the value that fails their check below, so an action that stops early
    // cannot pass.
    bool shareWithOne = false;
    bool shareWithTwo = true;
    bool importWhileSelecting = true;
    bool createSelectable = true;
    int thumbnailsDrawn = 0;
    QImage selecting;
    WhenRunning(0, [&] {
        QQuickItem* ramp = Thumbnail(QStringLiteral("Ramp"));
        QQuickItem* walk = Thumbnail(QStringLiteral("Walk"));
        ASSERT_TRUE(ramp && walk);
        QTest::qWait(600);
        const QImage grid = Picture(*m_dialog);
        SavePicture(grid, QStringLiteral("document-viewer.png"));
        // Every document shows its thumbnail, whether or not the scene graph
        // runs the shadow effects.
        for (const QString& name :
             {QStringLiteral("Create Document"), QStringLiteral("Ramp"), QStringLiteral("Walk")})
            thumbnailsDrawn += grid.pixelColor(CentreOf(Thumbnail(name))) == QColor(0xe0, 0x40, 0x20);
        // The item that makes a document is never selected.
        LongPress(Thumbnail(QStringLiteral("Create Document")));
        // Read before Ramp is pressed, since that press does turn selection mode on.
        createSelectable = InSelectionMode();

        LongPress(ramp);
        ASSERT_TRUE(InSelectionMode());
        // With one document selected, both buttons must be enabled, hence the "and".
        shareWithOne = Named("shareButton")->isEnabled() && Named("copyButton")->isEnabled();
        importWhileSelecting = Named("importButton")->isEnabled();
        Click(walk); // in selection mode a click selects
        QTest::qWait(20);
        // With two selected, both must be disabled, hence the "or": a single one left enabled
        // makes this true.
        shareWithTwo = Named("shareButton")->isEnabled() || Named("copyButton")->isEnabled();
        selecting = Picture(*m_dialog);
        // A second click takes Walk out again, leaving Ramp alone and the copy button enabled.
        Click(walk);
        QTest::qWait(20);
        Click(Named("copyButton"));
        // Taken here to show that copying clears the selection by itself, before the deletion adds
        // its own calls.
        afterCopy = m_manager->calls;

        // Delete asks first; its confirmation deletes and ends selecting.
        LongPress(walk);
        Click(Named("deleteButton"));
        QQuickItem* prompt = Named("confirmDeletePrompt");
        ASSERT_TRUE(prompt->isVisible());
        // Gives the prompt time to settle in its place before it is measured and clicked.
        QTest::qWait(450);
        const QPointF at = prompt->property("attachPoint").toPointF();
        const double width = prompt->property("menuWidth").toDouble();
        const double height = prompt->property("menuHeight").toDouble();
        // The menu hangs at the attach point but is moved left if it would cross the right edge.
        // In a prompt 640 wide, a menu 200 wide attached at 500 starts at 440, so its middle is
        // 540. A quarter of the way down lies in the upper half, where the click confirms.
        const QPointF confirm(std::min(at.x(), prompt->width() - width) + width / 2, at.y() + height / 4);
        QTest::mouseClick(m_dialog.get(), Qt::LeftButton, {}, prompt->mapToScene(confirm).toPoint());
        QTest::qWait(20);
        // Out of selection mode, back ends the viewer.
        Click(Named("backButton"));
    });
    // Going back chooses no document, so the result is -1 and not the 1 of an opened one.
    EXPECT_EQ(m_dialog->exec(), -1);
    SavePicture(selecting, QStringLiteral("document-viewer-selecting.png"));
    EXPECT_EQ(thumbnailsDrawn, 3);
    EXPECT_FALSE(createSelectable);
    EXPECT_TRUE(shareWithOne);
    EXPECT_FALSE(shareWithTwo);
    EXPECT_FALSE(importWhileSelecting);
    EXPECT_EQ(afterCopy, (QStringList{QStringLiteral("Copy"), QStringLiteral("Clear")}));
    // Nothing beyond these four calls may appear; the long presses and selecting clicks make no
    // requests of the manager.
    EXPECT_EQ(m_manager->calls, (QStringList{QStringLiteral("Copy"), QStringLiteral("Clear"),
                                             QStringLiteral("Delete"), QStringLiteral("Clear")}));
    EXPECT_FALSE(InSelectionMode());
}

TEST_F(DocumentViewerTest, ARenameGoesThroughTheManagerAndARefusedOneBringsTheOldNameBack)
{
    for (bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        TearDown();
        SetUp();
        // Set after SetUp, which makes a new manager whose answer is true again.
        m_manager->renameAnswer = accepted;
        QObject* viewer = m_dialog->FindQmlDialog();
        QSignalSpy failed(viewer, SIGNAL(renameDocumentFailed()));
        QString shown;
        WhenRunning(0, [&] {
            QQuickItem* cell = Cell(QStringLiteral("Walk"));
            ASSERT_NE(cell, nullptr);
            QQuickItem* field = ItemsNamed(cell, QStringLiteral("documentName")).value(0);
            ASSERT_NE(field, nullptr);
            QMetaObject::invokeMethod(field, "forceActiveFocus");
            QTest::qWait(20);
            // Focus selects the whole name; a slash cannot be typed.
            for (char key : std::string("Run/3"))
                QTest::keyClick(m_dialog.get(), key);
            QTest::keyClick(m_dialog.get(), Qt::Key_Return);
            QTest::qWait(20);
            // Read once the manager has answered: an accepted name stays, and a refused one has
            // already given way to Walk.
            shown = field->property("text").toString();
            // Ends the viewer without a choice, which is why exec gives -1 in both rounds.
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        EXPECT_EQ(m_dialog->exec(), -1);
        // The manager is asked exactly once, whatever it answers. Index 2 is the row of Walk, and
        // the typed Run/3 arrives as Run3.
        EXPECT_EQ(m_manager->calls, QStringList{QStringLiteral("Rename 2 Walk Run3")});
        EXPECT_EQ(shown, accepted ? QStringLiteral("Run3") : QStringLiteral("Walk"));
        EXPECT_EQ(failed.count(), accepted ? 0 : 1);
    }
}

#include "ZAppDialogTest.moc"

// What the program registers first thing in main: every dialog base of the
// plot library is readable from the resource tree.
TEST(ZAppDialogResources, RegisteringMakesEveryDialogBaseReadable)
{
    // Registering a second time must do no harm; the files are read only after both calls.
    ZAppDialog::RegisterResources();
    ZAppDialog::RegisterResources();
    for (const char* name :
         {"ZAppOverLay.qml", "ZAppDialog.qml", "ZAppWarningDialog.qml", "ZAppConfirmationPopupPrompt.qml",
          "ZAppFileList.qml", "ZAppDocumentViewer.qml", "KNPushButtonStyle.qml"}) {
        SCOPED_TRACE(name);
        // The leading colon makes QFile look in Qt's resource tree and not on the disk.
        QFile file(QStringLiteral(":/Resources/QML/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Looks at the contents as well, since an empty resource could also be opened.
        EXPECT_TRUE(file.readAll().contains("import QtQuick"));
    }
}
