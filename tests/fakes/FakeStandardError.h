#pragma once

#include "Platform/IStandardError.h"

#include <QString>

// Answers every redirect with a chosen result and keeps the path it was given;
// the real standard error stream stays untouched.
class FakeStandardError : public IStandardError
{
public:
    explicit FakeStandardError(RedirectResult result) : m_result(result) {}

    RedirectResult RedirectToFile(const QString& path) override
    {
        lastPath = path;
        return m_result;
    }

    QString lastPath;

private:
    RedirectResult m_result;
};
