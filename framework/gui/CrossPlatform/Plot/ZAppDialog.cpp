#include "Plot/ZAppDialog.h"

#include "Plot/IGUIAppearance.h"

#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QResizeEvent>
#include <QWidget>

#include <deque>

// The plot library's QML components live in its static library; their
// resources must be registered by name.
static void InitPlotQmlResources()
{
    Q_INIT_RESOURCE(PlotQml);
}

namespace {

double FontScaleFactor()
{
    IGUIAppearance* appearance = IGUIAppearance::Instance();
    return appearance ? appearance->GetFontScaleFactor() : 1.0;
}

void ScaleIntProperty(QObject* object, const char* name, double factor)
{
    const QVariant value = object->property(name);
    if (!value.isValid())
        return;
    object->setProperty(name, QVariant(value.toInt() * factor));
}

// The owner's picture, drawn under the QML root.
class DialogBackdrop : public QQuickPaintedItem
{
public:
    explicit DialogBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent)
    {
        setZ(-1.0); // under the QML root, its sibling
        setAntialiasing(false);
        setOpaquePainting(true);
    }

    void SetPicture(const QPixmap& picture)
    {
        m_picture = picture;
        setVisible(!m_picture.isNull());
        update();
    }

    void paint(QPainter* painter) override
    {
        if (!m_picture.isNull())
            painter->drawPixmap(QRectF(0, 0, width(), height()), m_picture, QRectF(m_picture.rect()));
    }

private:
    QPixmap m_picture;
};

} // namespace

ZAppDialog::ZAppDialog(const QString& source, QQmlEngine* engine, QWidget* owner)
    : QQuickView(engine, nullptr), m_owner(owner)
{
    SetUp();
    setSource(QUrl(source));
    ScaleQmlFontSizes();
    (void)errors(); // load errors leave the dialog uninitialised; nothing more
    ConnectQmlDialogSignals();
}

ZAppDialog::ZAppDialog(QQmlEngine* engine, QWidget* owner) : QQuickView(engine, nullptr), m_owner(owner)
{
    SetUp();
}

ZAppDialog::~ZAppDialog()
{
    if (m_eventLoop)
        m_eventLoop->exit(-1);
    if (m_owner)
        m_owner->removeEventFilter(this);
}

void ZAppDialog::RegisterResources()
{
    InitPlotQmlResources();
}

QUrl ZAppDialog::ComponentUrl(const QString& fileName)
{
    InitPlotQmlResources();
    return QUrl(QStringLiteral("qrc:/Resources/QML/") + fileName);
}

void ZAppDialog::SetUp()
{
    InitPlotQmlResources();
    setResizeMode(QQuickView::SizeRootObjectToView);
    if (m_owner) {
        setGeometry(m_owner->geometry());
        m_owner->installEventFilter(this);
        // An owner that goes while the dialog runs ends it as cancelled.
        connect(m_owner, &QObject::destroyed, this, [this] {
            if (m_eventLoop)
                done(-1);
        });
    }
    setMinimumSize(QSize(0, 0));
    setModality(Qt::ApplicationModal);
    setColor(Qt::transparent);
    setFlags(flags() | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    m_backdrop = new DialogBackdrop(contentItem());
    m_backdrop->setVisible(false);
}

void ZAppDialog::UpdateBackdrop()
{
    auto* backdrop = static_cast<DialogBackdrop*>(m_backdrop);
    if (!backdrop)
        return;
    backdrop->setSize(QSizeF(size()));
    backdrop->SetPicture(m_owner && m_owner->isVisible() ? m_owner->grab() : QPixmap());
}

QList<QObject*> ZAppDialog::FindQmlObjects(const QString& objectName, bool firstOnly) const
{
    QList<QObject*> found;
    QObject* root = rootObject();
    if (!root)
        return found;
    // Each level's children before their descendants, in child order.
    std::deque<QObject*> queue(1, root);
    while (!queue.empty()) {
        QObject* object = queue.front();
        queue.pop_front();
        const QObjectList& children = object->children();
        for (QObject* child : children) {
            if (child->objectName() == objectName) {
                found.append(child);
                if (firstOnly)
                    return found;
            }
            queue.push_back(child);
        }
    }
    return found;
}

QObject* ZAppDialog::FindQmlDialog() const
{
    const QList<QObject*> found = FindQmlObjects(QStringLiteral("zAppDialog"), true);
    return found.isEmpty() ? nullptr : found.first();
}

void ZAppDialog::ScaleQmlFontSizes()
{
    QObject* dialog = FindQmlDialog();
    if (!dialog)
        return;
    const double factor = FontScaleFactor();
    ScaleIntProperty(dialog, "titleFontSize", factor);
    ScaleIntProperty(dialog, "bodyFontSize", factor);
}

void ZAppDialog::ScaleQmlChildProperty(const char* objectName, const char* propertyName)
{
    const double factor = FontScaleFactor();
    const QList<QObject*> objects = FindQmlObjects(QString::fromLatin1(objectName), false);
    for (QObject* object : objects)
        ScaleIntProperty(object, propertyName, factor);
}

void ZAppDialog::ConnectQmlDialogSignals()
{
    QObject* dialog = FindQmlDialog();
    if (!dialog)
        return;
    m_initialised = true;
    connect(this, SIGNAL(ForceClose(int)), dialog, SIGNAL(done(int)));
    connect(dialog, SIGNAL(done(int)), this, SLOT(done(int)), Qt::QueuedConnection);
}

int ZAppDialog::exec()
{
    if (!m_initialised) {
        QMessageLogger("ZAppDialog", __LINE__, Q_FUNC_INFO).warning() << "ZAppDialog failed to initialize";
        return -1;
    }
    if (m_eventLoop) {
        QMessageLogger("ZAppDialog", __LINE__, Q_FUNC_INFO).warning()
            << "ZAppDialog::exec: Recursive call detected";
        return -1;
    }
    if (auto* item = qobject_cast<QQuickItem*>(FindQmlDialog()))
        item->setVisible(true);
    UpdateBackdrop();
    show();
    QEventLoop loop;
    m_eventLoop = &loop;
    const int result = loop.exec();
    m_eventLoop = nullptr;
    return result;
}

void ZAppDialog::done(int result)
{
    close();
    if (m_eventLoop)
        m_eventLoop->exit(result);
}

bool ZAppDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            raise();
            if (QQuickItem* root = rootObject())
                root->forceActiveFocus();
            break;
        case QEvent::Resize:
            resize(static_cast<QResizeEvent*>(event)->size());
            break;
        case QEvent::Move:
            setPosition(m_owner->geometry().topLeft());
            break;
        default:
            break;
        }
    }
    return QQuickView::eventFilter(watched, event);
}

void ZAppDialog::resizeEvent(QResizeEvent* event)
{
    QQuickView::resizeEvent(event);
    // The owner was resized under an open dialog: picture it anew.
    if (m_eventLoop)
        UpdateBackdrop();
}

void ZAppDialog::focusInEvent(QFocusEvent* event)
{
    // A dialog opened from a menu gets the focus while the menu closes, with
    // the menu's reason; Qt Quick takes that for the window's own popup
    // going away and leaves its items without the focus, so the keys would
    // reach nothing. The dialog never opens a popup window of its own: it
    // takes the focus as a window that has just become active.
    if (event->reason() == Qt::PopupFocusReason && contentItem() && !contentItem()->hasFocus()) {
        QFocusEvent activated(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QQuickView::focusInEvent(&activated);
        return;
    }
    QQuickView::focusInEvent(event);
}
