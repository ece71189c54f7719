#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>

// The reference converter's state: its conversion sessions (flags and the
// last message) and the converted results waiting to be fetched by handle.
// One table for the process, safe to call from several threads.
class PlimRefSessions
{
public:
    // Message codes, as the converter object names them.
    enum MessageCode
    {
        kNoMessage = 0,
        kFileNotFound = 1,
        kReadError = 3,
        kWriteError = 4,
        kOtherMessage = 99,
    };
    enum Direction
    {
        kHtmlToRtf = 1,
        kRtfToHtml = 2,
    };
    // Documents longer than this are refused (read error), so that a
    // conversion takes memory in proportion to a document of sensible size.
    static constexpr int kMaxInputBytes = 32 * 1024 * 1024;
    static constexpr int kReturnMessageIdFlag = 0x1;
    static constexpr int kNoCrLfFlag = 0x20000;

    static PlimRefSessions& Instance();

    int NewSession();
    bool EndSession(int session);
    bool HasSession(int session) const;
    bool SetFlags(int session, bool set, int flags);

    // Converts data one way; the result's handle (0 on failure, with the
    // session's message set) and its length.
    int ConvertBuffer(int session, const QByteArray& data, int direction, int* outLength);
    bool ConvertFile(int session, const QString& inFile, const QString& outFile, int direction);
    // Copies at most length bytes of the handle's result into buffer (which
    // holds length + 1), ends it with a zero when it is shorter and forgets
    // the handle; -1 for an unknown handle.
    int TakeResult(int handle, char* buffer, int length);

    // The message's code (or 1 when the session does not want codes), its
    // text and debug text cut to fit bufferSize bytes with their zero.
    int LastMessage(int session, char* message, char* debugMessage, int bufferSize) const;
    bool ResetMessage(int session);

private:
    struct Session
    {
        int flags = 0;
        int messageCode = kNoMessage;
        QByteArray message;
        QByteArray debugMessage;
    };

    bool Convert(Session& session, const QByteArray& in, int direction, QByteArray* out);
    // Convert within the input bound, memory that runs out failing the
    // conversion with the session's message.
    bool ConvertWithin(Session& session, const QByteArray& in, int direction, QByteArray* out);
    static void Fail(Session& session, int code, const QString& message, const QString& debugMessage);

    mutable std::mutex m_mutex;
    int m_nextSession = 1;
    int m_nextHandle = 1;
    std::map<int, Session> m_sessions;
    std::map<int, QByteArray> m_results;
};
