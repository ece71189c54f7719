/*
 * Tells handlers which output was renamed and holds both names as its own values, so a later
 * rename leaves them as they were.
 */
#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QString>

namespace Zuzer {

class IOutput;

// An output was given a new name.
class OutputNameChangedEventArgs : public ZEventArgs
{
public:
    // The new name comes first, the previous one second.
    OutputNameChangedEventArgs(IOutput* output, const QString& newName, const QString& previousName)
        : m_output(output), m_newName(newName), m_previousName(previousName)
    {
    }

    IOutput* GetOutput() const { return m_output; }
    QString GetNewName() const { return m_newName; }
    QString GetPreviousName() const { return m_previousName; }

private:
    IOutput* m_output;
    QString m_newName;
    QString m_previousName;
};

} // namespace Zuzer
