#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Whether the other end of a loopback connection of the bridge protocol
// belongs to this process's user. Any local user may connect to a loopback
// port, or hold one first, so both programs take a connection, in either
// direction, only when the kernel's table of TCP sockets names this user as
// the owner of the socket at the other end. A peer the table does not name
// (gone already, or on a system without the table) is refused as well.
class BridgePeerCheck
{
public:
    // The owner of the peer's socket, or -1 when nobody can tell; a test
    // stands one in for the kernel's table.
    using UidLookup = std::function<qint64(quint16 peerPort, quint16 localPort)>;

    // lookup: null asks the kernel (GetLoopbackPeerUid).
    explicit BridgePeerCheck(UidLookup lookup = UidLookup());

    // The owner of the socket at 127.0.0.1:peerPort connected to
    // 127.0.0.1:localPort, from /proc/net/tcp (sockets waiting out their
    // close, which have no owner, are passed over); -1 when the table does
    // not list it.
    static qint64 GetLoopbackPeerUid(quint16 peerPort, quint16 localPort);

    // True when the peer is this user; otherwise refusal, when given, says
    // who holds the peer's port for the caller's log line ("port 5151 is
    // held by user 1001, not this user"; user -1: nobody can tell).
    bool IsSameUser(quint16 peerPort, quint16 localPort, QString* refusal = nullptr) const;

private:
    UidLookup m_lookup;
};
