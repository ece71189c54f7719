/*
 * Cuts a byte stream into lower-case lines, keeping an unfinished line in m_line between calls.
 */
#include "Transports/OhausLineAssembler.h"

void OhausLineAssembler::Feed(const char* bytes, int length, const LineHandler& onLine)
{
    if (!bytes)
        return;
    for (int i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // The "\n" of a "\r\n" pair arrives here with nothing collected and is skipped.
            if (m_length == 0)
                continue;
            const QString line = QString::fromUtf8(m_line, m_length).toLower();
            m_length = 0;
            if (onLine)
                onLine(line);
        } else if (m_length < kCapacity) {
            m_line[m_length++] = c;
        }
    }
}
