#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Writes a zip whose bytes depend only on its entries: fixed entry times
// (1 January 2026, 00:00), no extra time records, deflated, in the order
// given. False, with the reason in error, when a file cannot be read or the
// archive written.
class ReproducibleZip
{
public:
    ReproducibleZip() = delete;

    // (entry name, bytes) pairs.
    static bool Write(const QString& path, const QList<QPair<QString, QByteArray>>& entries, QString& error);
};
