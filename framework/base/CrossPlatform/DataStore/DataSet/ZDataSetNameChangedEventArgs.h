#pragma once

#include "Foundation/Events/ZEvent.h"

#include <QString>

namespace ZData {

// The display name of a data set changed.
class ZDataSetNameChangedEventArgs : public ZEventArgs
{
public:
    explicit ZDataSetNameChangedEventArgs(const QString& name) : m_name(name) {}
    QString GetName() const { return m_name; }

private:
    QString m_name;
};

} // namespace ZData
