#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QString>
#include <cstdint>

namespace ZData {

// One of a data source's names changed.
class ZNameChangedEventArgs : public ZEventArgs
{
public:
    // Which name: the short, the long or the symbol name.
    enum Kind : int32_t
    {
        ShortName = 1,
        LongName = 2,
        SymbolName = 3
    };

    ZNameChangedEventArgs(const QString& oldName, const QString& newName, int32_t nameKind)
        : m_oldName(oldName), m_newName(newName), m_nameKind(nameKind)
    {
    }
    QString GetOldName() const { return m_oldName; }
    QString GetNewName() const { return m_newName; }
    int32_t GetNameKind() const { return m_nameKind; }

private:
    QString m_oldName;
    QString m_newName;
    int32_t m_nameKind;
};

} // namespace ZData
