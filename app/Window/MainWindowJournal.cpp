// The main window's journal commands: the snapshot of the game view, the
// count on the snapshot button and the journal dialog.
#include "Window/MainWindow.h"

#include "Foundation/ZResourceManager.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/IWindowDialogs.h"
#include "Window/IWindowGame.h"
#include "Window/KNToolBar.h"
#include "Window/KinetraView.h"

#include <QDateTime>
#include <QDebug>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <exception>

namespace {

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

void MainWindow::UpdateSnapshotCount()
{
    const int count = ZSnapshotManager::Instance().GetSnapshotCount();
    QLabel* label = m_toolBar->GetSnapshotCount();
    label->setVisible(count >= 1);
    label->setText(QString::number(count));
    if (!IsOpeningDocument() && m_game)
        m_game->SetModified();
}

void MainWindow::TakeSnapShot()
{
    if (!m_view || !m_view->scene())
        return;
    QImage picture(kSnapshotWidth, kSnapshotHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    try {
        SnapshotRestorer restorer(*m_view, m_appearance, m_takingSnapshot);
        QGraphicsScene* scene = m_view->scene();
        const QSizeF snapshotSize(kSnapshotWidth, kSnapshotHeight);
        m_view->LayoutScene(snapshotSize);
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        scene->render(&painter, QRectF(QPointF(0, 0), snapshotSize), scene->sceneRect(), Qt::KeepAspectRatio);
        // The name goes where the scene at the picture's size puts it, so
        // before the restorer lays the scene out for the screen again.
        const QString name = m_game ? m_game->CurrentUserName() : QString();
        if (m_game && name != Text(11013)) {
            QFont font = m_view->font();
            font.setBold(true);
            font.setPointSize(18);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The anchor is the text's top-left corner inside the data
            // area: drawn on its baseline in the graph's coordinates, the
            // name rose over the data area's top and touched the y axis.
            const QPointF anchor = m_view->GetSceneOverlayAnchor();
            const QRectF room(anchor, QPointF(kSnapshotWidth, kSnapshotHeight));
            painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text(11012).arg(name));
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

void MainWindow::ShowJournalDialog()
{
    m_dialogs->ShowJournal([this] { UpdateSnapshotCount(); });
}

void MainWindow::SlotClearJournal()
{
    ZSnapshotManager::Instance().Clear();
    m_toolBar->GetSnapshotCount()->hide();
}
