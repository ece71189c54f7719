// The reference converter's functions, by the names the converter object
// looks up. Page set-up, folders, picture names and header and footer texts
// are accepted for an open session and change nothing: this converter
// writes no pages and no pictures.
#include "PlimRefSessions.h"

#include <QFile>

#define PLIMREF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int Answer(bool done)
{
    return done ? 1 : 0;
}

int AcceptedFor(int session)
{
    return Answer(PlimRefSessions::Instance().HasSession(session));
}

// Runs an export's body: nothing is thrown to the caller, which may be a C
// program; a failure answers 0.
template <typename Body> int Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

} // namespace

PLIMREF_EXPORT int PlimNewSession()
{
    return Guarded([] { return PlimRefSessions::Instance().NewSession(); });
}

PLIMREF_EXPORT int PlimEndSession(int session)
{
    return Answer(PlimRefSessions::Instance().EndSession(session));
}

PLIMREF_EXPORT int PlimConvertFile(int session, const char* inFile, const char* outFile, int xlateType)
{
    if (inFile == nullptr || outFile == nullptr)
        return 0;
    return Guarded([&] {
        return Answer(PlimRefSessions::Instance().ConvertFile(session, QFile::decodeName(inFile),
                                                              QFile::decodeName(outFile), xlateType));
    });
}

PLIMREF_EXPORT int PlimConvertBuffer(int session, const char* data, int length, int* outLength, int xlateType)
{
    if (outLength != nullptr)
        *outLength = 0;
    if (length < 0 || (data == nullptr && length > 0))
        return 0;
    // The caller's bytes are read where they are, not copied.
    return Guarded([&] {
        return PlimRefSessions::Instance().ConvertBuffer(session, QByteArray::fromRawData(data, length),
                                                         xlateType, outLength);
    });
}

PLIMREF_EXPORT int PlimHandleToStr(char* buffer, int length, int handle)
{
    const int copied = PlimRefSessions::Instance().TakeResult(handle, buffer, length);
    return copied < 0 ? 0 : copied;
}

PLIMREF_EXPORT int PlimSetDownloadDir(int session, const char*)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetImageSrcFolder(int session, const char*)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetPictPrefix(int session, const char*)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetPictFolder(int session, const char*)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetPaperSize(int session, int, int, int)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetPaperOrient(int session, int)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetPageMargin(int session, int, int, int, int)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimSetFlags(int session, int setReset, int flags)
{
    return Guarded(
        [&] { return Answer(PlimRefSessions::Instance().SetFlags(session, setReset != 0, flags)); });
}

PLIMREF_EXPORT int PlimSetHdrFtrText(int session, int, int, const char*)
{
    return AcceptedFor(session);
}

PLIMREF_EXPORT int PlimGetLastMessage(int session, char* message, char* debugMessage)
{
    // The converter object's buffers hold 1000 bytes.
    return PlimRefSessions::Instance().LastMessage(session, message, debugMessage, 1000);
}

PLIMREF_EXPORT int PlimResetLastMessage(int session)
{
    return Answer(PlimRefSessions::Instance().ResetMessage(session));
}

PLIMREF_EXPORT int PlimGetPictCount(int)
{
    return 0;
}

PLIMREF_EXPORT int PlimGetPictName(int, int, char*)
{
    return 0;
}
