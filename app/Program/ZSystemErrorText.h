#pragma once

#include "Program/ISystemErrorText.h"

// The C library's text of an errno value (strerror); any thread.
class ZSystemErrorText : public ISystemErrorText
{
public:
    QString GetText(int code) const override;
};
