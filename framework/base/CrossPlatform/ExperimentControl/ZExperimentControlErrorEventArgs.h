#pragma once

#include "Foundation/Events/ZEventArgs.h"

#include <QString>

namespace ExperimentControls {

// An error the user should hear of: an ExperimentControls::Error code and its text.
class ZExperimentControlErrorEventArgs : public ZEventArgs
{
public:
    ZExperimentControlErrorEventArgs(int errorCode, const QString& text)
        : m_errorCode(errorCode), m_text(text)
    {
    }

    int GetErrorCode() const { return m_errorCode; }
    QString GetText() const { return m_text; }

private:
    int m_errorCode;
    QString m_text;
};

} // namespace ExperimentControls
