#pragma once

#include <QByteArray>
#include <QtGlobal>

// One record of an extra field: a 16-bit tag and its data (written as tag,
// 16-bit size, data).
struct CZipExtraData
{
    quint16 tag = 0;
    QByteArray data;

    quint32 GetTotalSize() const { return 4 + quint32(data.size()); }
};
