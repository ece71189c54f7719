#include "Program/ZSystemErrorText.h"

#include <cstring>

QString ZSystemErrorText::GetText(int code) const
{
    // A code the library does not know is answered with "Unknown error <n>":
    // that is no system text.
    if (code <= 0)
        return QString();
    char buffer[256] = {};
    // The GNU variant returns the text, which may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0)
        return QString();
    return QString::fromLocal8Bit(text);
}
