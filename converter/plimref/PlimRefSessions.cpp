/*
 * Keeps the process's conversion sessions and finished results in two maps behind one mutex. A
 * conversion looks up its session, then passes through ConvertWithin, which checks the size and
 * catches memory failures, to Convert, which picks the converter by direction. ConvertBuffer
 * stores the result under a handle that TakeResult redeems once, while ConvertFile writes it to
 * disk. A failed conversion is described in its session, where LastMessage reads it until
 * ResetMessage or a later failure. The public methods on sessions and results hold the mutex for
 * their whole run, so conversions run one at a time and private methods must not lock again.
 */
#include "PlimRefSessions.h"

#include "HtmlToRtf.h"
#include "RtfToHtml.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Copies text into a buffer of size bytes, cut to leave room for its zero.
void CopyCut(const QByteArray& text, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    // One byte is kept for the zero: a text of 1200 bytes and a size of 1000 give 999 bytes and a
    // zero at index 999.
    const int length = std::min(int(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), size_t(length));
    buffer[length] = '\0';
}

} // namespace

PlimRefSessions& PlimRefSessions::Instance()
{
    // Built on the first call; the language makes this initialisation safe when several threads
    // arrive together.
    static PlimRefSessions sessions;
    return sessions;
}

int PlimRefSessions::NewSession()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Numbers only rise and are not reused, so an ended session's number cannot come to mean a
    // newer one. 0 is left free to mean failure.
    if (m_nextSession == INT_MAX)
        return 0;
    const int session = m_nextSession++;
    m_sessions.emplace(session, Session());
    return session;
}

bool PlimRefSessions::EndSession(int session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Results are not tied to sessions: handles obtained earlier can still be fetched after this.
    return m_sessions.erase(session) > 0;
}

bool PlimRefSessions::HasSession(int session) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions.count(session) > 0;
}

bool PlimRefSessions::SetFlags(int session, bool set, int flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sessions.find(session);
    if (found == m_sessions.end())
        return false;
    if (set)
        found->second.flags |= flags;
    else
        found->second.flags &= ~flags;
    return true;
}

// Replaces the session's previous message as a whole. The caller must hold m_mutex.
void PlimRefSessions::Fail(Session& session, int code, const QString& message, const QString& debugMessage)
{
    session.messageCode = code;
    session.message = message.toUtf8();
    session.debugMessage = debugMessage.toUtf8();
}

bool PlimRefSessions::Convert(Session& session, const QByteArray& in, int direction, QByteArray* out)
{
    const bool lineBreaks = (session.flags & kNoCrLfFlag) == 0;
    if (direction == kHtmlToRtf) {
        *out = HtmlToRtf::Convert(in, lineBreaks);
        return true;
    }
    if (direction == kRtfToHtml) {
        QString reason;
        if (RtfToHtml::Convert(in, lineBreaks, out, &reason))
            return true;
        Fail(session, kReadError, reason, QStringLiteral("RTF to HTML: ") + reason);
        return false;
    }
    Fail(session, kOtherMessage, QStringLiteral("Unknown conversion."),
         QStringLiteral("Conversion kind %1 is neither 1 (HTML to RTF) nor 2 (RTF to HTML).").arg(direction));
    return false;
}

bool PlimRefSessions::ConvertWithin(Session& session, const QByteArray& in, int direction, QByteArray* out)
{
    // A document of exactly kMaxInputBytes still passes.
    if (in.size() > kMaxInputBytes) {
        Fail(session, kReadError, QStringLiteral("The document is larger than %1 bytes.").arg(kMaxInputBytes),
             QStringLiteral("Input of %1 bytes refused.").arg(in.size()));
        return false;
    }
    try {
        return Convert(session, in, direction, out);
    } catch (const std::bad_alloc&) {
        // The partial output is dropped first, which gives memory back before the message strings
        // are allocated.
        out->clear();
        Fail(session, kOtherMessage, QStringLiteral("Out of memory."),
             QStringLiteral("The conversion ran out of memory."));
        return false;
    }
}

int PlimRefSessions::ConvertBuffer(int session, const QByteArray& data, int direction, int* outLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sessions.find(session);
    if (found == m_sessions.end())
        return 0;
    QByteArray result;
    if (!ConvertWithin(found->second, data, direction, &result))
        return 0;
    // The length must fit the int given to the caller. Checking before the handle is taken means a
    // refusal uses up no number.
    if (result.size() >= INT_MAX || m_nextHandle == INT_MAX) {
        Fail(found->second, kOtherMessage, QStringLiteral("The result is too large."), QString());
        return 0;
    }
    const int handle = m_nextHandle++;
    // The size must be read before the move below empties result. On failure outLength is left as
    // the caller set it.
    if (outLength != nullptr)
        *outLength = int(result.size());
    m_results.emplace(handle, std::move(result));
    return handle;
}

bool PlimRefSessions::ConvertFile(int session, const QString& inFile, const QString& outFile, int direction)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sessions.find(session);
    if (found == m_sessions.end())
        return false;
    QFile in(inFile);
    // Tested apart from open() so that a missing file and an unreadable one get different codes.
    if (!in.exists()) {
        Fail(found->second, kFileNotFound, QStringLiteral("File not found: %1").arg(inFile),
             in.errorString());
        return false;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        Fail(found->second, kReadError, QStringLiteral("The file %1 could not be read.").arg(inFile),
             in.errorString());
        return false;
    }
    // Read one byte past the bound: a longer file is refused unread.
    const QByteArray data = in.read(qint64(kMaxInputBytes) + 1);
    QByteArray result;
    if (!ConvertWithin(found->second, data, direction, &result))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was.
    QSaveFile out(outFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(result) != result.size() || !out.commit()) {
        Fail(found->second, kWriteError, QStringLiteral("The file %1 could not be written.").arg(outFile),
             out.errorString());
        return false;
    }
    return true;
}

int PlimRefSessions::TakeResult(int handle, char* buffer, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_results.find(handle);
    if (found == m_results.end() || buffer == nullptr || length < 0)
        return -1;
    const int copied = std::min(length, int(found->second.size()));
    std::memcpy(buffer, found->second.constData(), size_t(copied));
    // The zero is added only if room is left: a result of 5 bytes with length 5 gets none, with
    // length 6 it goes to buffer[5].
    if (copied < length)
        buffer[copied] = '\0';
    // The handle is spent even when length cut the result short, so the rest cannot be fetched by
    // a second call.
    m_results.erase(found);
    return copied;
}

int PlimRefSessions::LastMessage(int session, char* message, char* debugMessage, int bufferSize) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sessions.find(session);
    if (found == m_sessions.end())
        return 0;
    const Session& state = found->second;
    CopyCut(state.message, message, bufferSize);
    CopyCut(state.debugMessage, debugMessage, bufferSize);
    // After a read error this gives 3 with the flag set and 1 without it. 0 stands both for no
    // message and for an unknown session.
    if ((state.flags & kReturnMessageIdFlag) != 0)
        return state.messageCode;
    return state.messageCode != kNoMessage ? 1 : 0;
}

bool PlimRefSessions::ResetMessage(int session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sessions.find(session);
    if (found == m_sessions.end())
        return false;
    // Only the message goes; the session's flags stay set.
    found->second.messageCode = kNoMessage;
    found->second.message.clear();
    found->second.debugMessage.clear();
    return true;
}
