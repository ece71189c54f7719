#include "Window/KNWindowJournal.h"

#include "Foundation/Settings/ZResourceManager.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNToolBar.h"
#include "Window/KNWindowSeams.h"
#include "Window/KinetraView.h"
#include "Window/MainWindow.h"

#include <QDateTime>
#include <QDebug>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <exception>

namespace {

constexpr int kUnknownPlayerName = 11013;
constexpr int kSnapshotNameText = 11012;

QString JournalText(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

// Puts the view back as the player sees it however the snapshot ends: the
// scene at its own size, the screen colours, no snapshot under way.
class SnapshotRestorer
{
public:
    SnapshotRestorer(KinetraView& view, KNAppearance& appearance, bool& takingSnapshot)
        : m_view(view), m_appearance(appearance), m_takingSnapshot(takingSnapshot),
          m_sceneSize(view.scene()->sceneRect().size())
    {
        m_appearance.SetPrinterFriendly(true);
        m_takingSnapshot = true;
    }
    ~SnapshotRestorer()
    {
        m_view.LayoutScene(m_sceneSize);
        m_takingSnapshot = false;
        m_appearance.SetPrinterFriendly(false);
    }
    SnapshotRestorer(const SnapshotRestorer&) = delete;
    SnapshotRestorer& operator=(const SnapshotRestorer&) = delete;

private:
    KinetraView& m_view;
    KNAppearance& m_appearance;
    bool& m_takingSnapshot;
    QSizeF m_sceneSize;
};

} // namespace

KNWindowJournal::KNWindowJournal(MainWindow& window, const KNWindowSeams& seams)
    : m_window(window), m_seams(seams)
{
}

void KNWindowJournal::UpdateSnapshotCount()
{
    const int count = ZSnapshotManager::Instance().GetSnapshotCount();
    QLabel* label = m_window.GetToolBar()->GetSnapshotCount();
    label->setVisible(count >= 1);
    label->setText(QString::number(count));
    IWindowGame* game = m_window.GetGame();
    if (!m_window.IsOpeningDocument() && game)
        game->SetModified();
}

void KNWindowJournal::TakeSnapShot()
{
    KinetraView* view = m_window.GetView();
    if (!view || !view->scene())
        return;
    IWindowGame* game = m_window.GetGame();
    QImage picture(kSnapshotWidth, kSnapshotHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    try {
        SnapshotRestorer restorer(*view, m_window.GetAppearance(), m_takingSnapshot);
        QGraphicsScene* scene = view->scene();
        const QSizeF snapshotSize(kSnapshotWidth, kSnapshotHeight);
        view->LayoutScene(snapshotSize);
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        scene->render(&painter, QRectF(QPointF(0, 0), snapshotSize), scene->sceneRect(), Qt::KeepAspectRatio);
        // The name goes where the scene at the picture's size puts it, so
        // before the restorer lays the scene out for the screen again.
        const QString name = game ? game->CurrentUserName() : QString();
        if (game && name != JournalText(kUnknownPlayerName)) {
            QFont font = view->font();
            font.setBold(true);
            font.setPointSize(18);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The anchor is the text's top-left corner inside the data
            // area: drawn on its baseline in the graph's coordinates, the
            // name rose over the data area's top and touched the y axis.
            const QPointF anchor = view->GetSceneOverlayAnchor();
            const QRectF room(anchor, QPointF(kSnapshotWidth, kSnapshotHeight));
            painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             JournalText(kSnapshotNameText).arg(name));
        }
    } catch (const std::exception& error) {
        qWarning() << "The journal snapshot failed:" << error.what();
        return;
    }
    const QDateTime taken = m_seams.now ? m_seams.now() : QDateTime::currentDateTime();
    ZSnapshotManager::Instance().AddSnapshot(picture, QString(), taken);
    UpdateSnapshotCount();
    ShowJournalDialog();
}

void KNWindowJournal::ShowJournalDialog()
{
    m_window.GetDialogs().ShowJournal([this] { UpdateSnapshotCount(); });
}

void KNWindowJournal::ClearJournal()
{
    ZSnapshotManager::Instance().Clear();
    m_window.GetToolBar()->GetSnapshotCount()->hide();
}
