/*
 * Wraps one session of a document converter as an object that scripts and C++ can call. A public
 * operation runs its body in Guarded, turns its texts into 8-bit copies with m_text, and makes the
 * converter call through Forward, which records errno. The handle in m_session is shared by these
 * calls: the constructor opens it, EndSession sets it to 0, and the methods that start with
 * OpenSessionFirst open a new one when it is 0. The paper, margin, header and text setters skip
 * that step and pass the handle as it stands.
 */
#include "converter.h"

#include "ConverterError.h"
#include "IPlimConverter.h"

#include <QJSEngine>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// A buffer of size blanks, as the converter expects to be handed.
QByteArray Blanks(int size)
{
    return QByteArray(size, ' ');
}

} // namespace

// errno is copied straight after the call, before other code can change it; when the call throws,
// the earlier value stays. The return type is deduced, so this definition has to stand above its
// uses in the file.
template <typename Call> auto converter::Forward(Call call)
{
    const auto result = call();
    m_lastDllError = errno;
    return result;
}

// Two nested try blocks split the work: the inner one turns whatever was thrown into a
// ConverterError, the outer one decides where that error goes. The type of failed fixes Result, so
// a body with several returns has to give that same type in each of them.
template <typename Result, typename Body> Result converter::Guarded(Body body, Result failed)
{
    try {
        try {
            return body();
        } catch (const ConverterError&) {
            // Passed on as it is; without this handler the general ones below would wrap or
            // replace its message.
            throw;
        } catch (const std::bad_alloc&) {
            throw ConverterError("The converter ran out of memory.");
        } catch (const std::exception& error) {
            throw ConverterError(std::string("The converter failed: ") + error.what());
        } catch (...) {
            throw ConverterError("The converter failed.");
        }
    } catch (const ConverterError& error) {
        // An object that belongs to no script engine gives null here, and the error goes on to the
        // C++ caller. With an engine, the script sees the exception and the returned value is just
        // a filler.
        QJSEngine* engine = qjsEngine(this);
        if (engine == nullptr)
            throw;
        engine->throwError(QString::fromStdString(error.what()));
        return failed;
    }
}

converter::converter(std::unique_ptr<IPlimConverter> plim, ConverterText text, QObject* parent)
    : QObject(parent), m_plim(std::move(plim)), m_text(std::move(text))
{
    // This runs outside Guarded, so a failure leaves the constructor as a C++ exception. If
    // opening the session throws, there is no session to end, which is why the try block starts
    // after it.
    m_session = Forward([&] { return m_plim->PlimNewSession(); });
    try {
        // -1 sets (the value true): the converter answers message ids.
        Forward([&] { return m_plim->PlimSetFlags(m_session, -1, m_VAL_PLIMFLAG_RETURN_MSG_ID); });
    } catch (...) {
        // The object is not made: the session it opened is ended with it.
        EndSessionQuietly();
        // The destructor does not run for an object whose constructor throws, so the clean-up
        // above cannot be left to it.
        throw;
    }
}

converter::~converter()
{
    EndSessionQuietly();
}

// Called from the destructor, where an escaping exception would end the program. It goes around
// Forward, so the recorded errno stays as it was, and setting the handle to 0 makes a second call
// do nothing.
void converter::EndSessionQuietly() noexcept
{
    if (m_session == 0)
        return;
    try {
        m_plim->PlimEndSession(m_session);
    } catch (...) {
        // The library lost its end-session function: nothing more to end.
    }
    m_session = 0;
}

int converter::SetText(int (IPlimConverter::*setter)(int, const char*), const QString& text)
{
    return Guarded(
        [&] {
            // The copy is a named local so that the pointer from constData stays valid until the
            // converter has returned.
            const QByteArray bytes = m_text.ToEightBit(text);
            return Forward([&] { return (m_plim.get()->*setter)(m_session, bytes.constData()); });
        },
        0);
}

// When the converter answers 0 for a new session, m_session stays 0 and the next call that comes
// through here tries again.
void converter::OpenSessionFirst()
{
    if (m_session == 0)
        m_session = Forward([&] { return m_plim->PlimNewSession(); });
}

int converter::ConvertFile(const QString& InFile, const QString& OutFile, int XlateType)
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            const QByteArray in = m_text.ToEightBit(InFile);
            const QByteArray out = m_text.ToEightBit(OutFile);
            return Forward([&] {
                return m_plim->PlimConvertFile(m_session, in.constData(), out.constData(), XlateType);
            });
        },
        0);
}

// Works in two steps: the converter first answers a handle and a length, then the result is copied
// into a buffer made to that length. An answer of 5 bytes gets a buffer of 6, the last one for the
// terminator.
QString converter::ConvertBuffer(const QString& InData, int XlateType)
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            const QByteArray data = m_text.ToEightBit(InData);
            int outLength = 0;
            // The copy's length in bytes: a code page of several bytes a
            // character makes it longer than the text.
            const int handle = Forward([&] {
                return m_plim->PlimConvertBuffer(m_session, data.constData(), int(data.size()), &outLength,
                                                 XlateType);
            });
            // An empty string tells a failed conversion apart from a call that could not be made,
            // which gives a null one.
            if (handle == 0)
                return QStringLiteral("");
            // INT_MAX is refused as well because adding 1 for the terminator would overflow.
            if (outLength < 0 || outLength == INT_MAX)
                throw ConverterError("The converter answered a result of " + std::to_string(outLength) +
                                     " bytes, which no buffer can hold.");
            QByteArray buffer = Blanks(outLength + 1);
            Forward([&] { return m_plim->PlimHandleToStr(buffer.data(), outLength, handle); });
            return m_text.FromEightBit(buffer, outLength);
        },
        QString());
}

// Answers 1 even when no session was open. The handle is cleared after the call has returned, so
// if the call throws, the session still counts as open and the destructor tries again.
int converter::EndSession()
{
    return Guarded(
        [&] {
            if (m_session != 0)
                Forward([&] { return m_plim->PlimEndSession(m_session); });
            m_session = 0;
            return 1;
        },
        0);
}

int converter::SetDownloadDir(const QString& DownloadDir)
{
    return SetText(&IPlimConverter::PlimSetDownloadDir, DownloadDir);
}

int converter::SetImageSrcFolder(const QString& ImageSrcFolder)
{
    return SetText(&IPlimConverter::PlimSetImageSrcFolder, ImageSrcFolder);
}

int converter::SetPictPrefix(const QString& PictPrefix)
{
    return SetText(&IPlimConverter::PlimSetPictPrefix, PictPrefix);
}

int converter::SetPictFolder(const QString& PictFolder)
{
    return SetText(&IPlimConverter::PlimSetPictFolder, PictFolder);
}

int converter::SetPaperSize(int PaperSize, int PaperWidth, int PaperHeight)
{
    return Guarded(
        [&] {
            return Forward(
                [&] { return m_plim->PlimSetPaperSize(m_session, PaperSize, PaperWidth, PaperHeight); });
        },
        0);
}

int converter::SetPaperOrient(int PaperOrient)
{
    return Guarded(
        [&] { return Forward([&] { return m_plim->PlimSetPaperOrient(m_session, PaperOrient); }); }, 0);
}

int converter::SetPageMargin(int MargLeft, int MargRight, int MargTop, int MargBot)
{
    return Guarded(
        [&] {
            return Forward(
                [&] { return m_plim->PlimSetPageMargin(m_session, MargLeft, MargRight, MargTop, MargBot); });
        },
        0);
}

int converter::SetFlags(int SetReset, int flags)
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            return Forward([&] { return m_plim->PlimSetFlags(m_session, SetReset, flags); });
        },
        0);
}

int converter::SetHdrFtrText(int HfId, int HfType, const QString& HfText)
{
    return Guarded(
        [&] {
            const QByteArray text = m_text.ToEightBit(HfText);
            return Forward(
                [&] { return m_plim->PlimSetHdrFtrText(m_session, HfId, HfType, text.constData()); });
        },
        0);
}

int converter::GetLastMessage(const QString& message, const QString& DebugMsg)
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            // Copies of the caller's texts in buffers the converter may fill
            // to the size it writes messages in, whatever their length.
            const auto copyOf = [&](const QString& text) {
                const QByteArray bytes = m_text.ToEightBit(text);
                // The larger of the two sizes is taken: a text of 10 bytes gets 1000, one of 1500
                // gets 1501. The zero fill supplies the terminator, as memcpy copies the text's
                // bytes alone.
                QByteArray buffer(std::max(int(bytes.size()) + 1, int(IPlimConverter::kMessageBufferSize)),
                                  '\0');
                std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
                return buffer;
            };
            QByteArray messageCopy = copyOf(message);
            QByteArray debugCopy = copyOf(DebugMsg);
            return Forward(
                [&] { return m_plim->PlimGetLastMessage(m_session, messageCopy.data(), debugCopy.data()); });
        },
        0);
}

// The converter writes both texts in one call, so both buffers are needed though one is returned.
// Errors are not handled here: the two callers run this inside Guarded.
QString converter::LastMessageText(bool debugText)
{
    OpenSessionFirst();
    QByteArray message = Blanks(IPlimConverter::kMessageBufferSize);
    QByteArray debugMessage = Blanks(IPlimConverter::kMessageBufferSize);
    Forward([&] { return m_plim->PlimGetLastMessage(m_session, message.data(), debugMessage.data()); });
    const QByteArray& text = debugText ? debugMessage : message;
    return m_text.FromEightBit(text, int(text.size()));
}

QString converter::GetLastMessage1()
{
    return Guarded([&] { return LastMessageText(false); }, QString());
}

QString converter::GetLastMessage2()
{
    return Guarded([&] { return LastMessageText(true); }, QString());
}

int converter::ResetLastMessage()
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            return Forward([&] { return m_plim->PlimResetLastMessage(m_session); });
        },
        0);
}

int converter::GetPictCount()
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            return Forward([&] { return m_plim->PlimGetPictCount(m_session); });
        },
        0);
}

QString converter::GetPictName(int idx)
{
    return Guarded(
        [&] {
            OpenSessionFirst();
            QByteArray buffer = Blanks(IPlimConverter::kPictureNameBufferSize);
            const int found = Forward([&] { return m_plim->PlimGetPictName(m_session, idx, buffer.data()); });
            // A result of 0 is taken as no such picture and the blank buffer is not read.
            if (found == 0)
                return QStringLiteral("");
            return m_text.FromEightBit(buffer, int(buffer.size()));
        },
        QString());
}

int converter::Session() const
{
    return m_session;
}

int converter::LastDllError() const
{
    return m_lastDllError;
}
