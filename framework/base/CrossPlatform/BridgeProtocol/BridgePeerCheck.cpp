#include "BridgeProtocol/BridgePeerCheck.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace {

// The kernel's state code of a socket waiting out its close.
const QByteArray kTimeWait = QByteArrayLiteral("06");

QByteArray LoopbackAddress(quint16 port)
{
    return "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

} // namespace

BridgePeerCheck::BridgePeerCheck(UidLookup lookup) : m_lookup(std::move(lookup)) {}

qint64 BridgePeerCheck::GetLoopbackPeerUid(quint16 peerPort, quint16 localPort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = LoopbackAddress(peerPort);
    const QByteArray remote = LoopbackAddress(localPort);
    // The kernel reports a size of 0: read to the end instead of by size.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl, local, remote, state, queues, timer, retransmits, uid, ...
        if (fields.size() < 8 || fields[1] != local || fields[2] != remote || fields[3] == kTimeWait)
            continue;
        bool ok = false;
        const qint64 uid = fields[7].toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

bool BridgePeerCheck::IsSameUser(quint16 peerPort, quint16 localPort, QString* refusal) const
{
    const qint64 uid = m_lookup ? m_lookup(peerPort, localPort) : GetLoopbackPeerUid(peerPort, localPort);
    if (uid >= 0 && uid == qint64(::getuid()))
        return true;
    if (refusal)
        *refusal = QStringLiteral("port %1 is held by user %2, not this user").arg(peerPort).arg(uid);
    return false;
}
