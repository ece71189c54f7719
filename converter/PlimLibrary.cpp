/*
 * Passes converter calls on to a shared library that is loaded at run time. Each forwarding method
 * asks Resolve for the function of its own name, typed with the signature the call needs, hands
 * over its arguments as they are and returns the answer unchanged. Resolve keeps the addresses it
 * has found in m_functions, so a missing library or function shows up as a ConverterError at the
 * call that needs it, not when the object is made. No session is remembered here: the handle
 * travels through as an argument.
 */
#include "PlimLibrary.h"

#include "ConverterError.h"

namespace {

using SessionCall = int (*)(int);
using TextCall = int (*)(int, const char*);

} // namespace

PlimLibrary::PlimLibrary(const QString& fileName)
    : m_library(fileName)
{
}

// The library stays loaded for the life of the process: a converter result
// handed out may still point into it.
PlimLibrary::~PlimLibrary() = default;

// The caller picks Function, and the cast from the untyped address is not checked: the type must
// match the parameters and result of the library's function, or the arguments are passed wrongly.
// The template is defined in this source file, so it can be used just from here.
template <typename Function>
Function PlimLibrary::Resolve(const char* name)
{
    const auto known = m_functions.find(name);
    if (known != m_functions.end())
        return reinterpret_cast<Function>(known->second);
    // Nothing is stored when loading fails, so a later call tries to load again.
    if (!m_library.isLoaded() && !m_library.load())
        throw ConverterError("The converter library could not be loaded: "
                             + m_library.errorString().toStdString());
    const QFunctionPointer function = m_library.resolve(name);
    if (function == nullptr)
        throw ConverterError("The converter library " + m_library.fileName().toStdString()
                             + " has no function " + name + ".");
    // Stored after the null test, so the table holds only addresses that were found, and a failed
    // lookup is repeated at the next call. The key is the text of the name, not its pointer.
    m_functions.emplace(name, function);
    return reinterpret_cast<Function>(function);
}

int PlimLibrary::PlimNewSession()
{
    return Resolve<int (*)()>("PlimNewSession")();
}

int PlimLibrary::PlimEndSession(int session)
{
    return Resolve<SessionCall>("PlimEndSession")(session);
}

int PlimLibrary::PlimConvertFile(int session, const char* inFile, const char* outFile, int xlateType)
{
    return Resolve<int (*)(int, const char*, const char*, int)>("PlimConvertFile")(
        session, inFile, outFile, xlateType);
}

int PlimLibrary::PlimConvertBuffer(int session, const char* data, int length, int* outLength, int xlateType)
{
    return Resolve<int (*)(int, const char*, int, int*, int)>("PlimConvertBuffer")(
        session, data, length, outLength, xlateType);
}

// This call takes no session: the handle from PlimConvertBuffer alone names the result to copy.
int PlimLibrary::PlimHandleToStr(char* buffer, int length, int handle)
{
    return Resolve<int (*)(char*, int, int)>("PlimHandleToStr")(buffer, length, handle);
}

int PlimLibrary::PlimSetDownloadDir(int session, const char* folder)
{
    return Resolve<TextCall>("PlimSetDownloadDir")(session, folder);
}

int PlimLibrary::PlimSetImageSrcFolder(int session, const char* folder)
{
    return Resolve<TextCall>("PlimSetImageSrcFolder")(session, folder);
}

int PlimLibrary::PlimSetPictPrefix(int session, const char* prefix)
{
    return Resolve<TextCall>("PlimSetPictPrefix")(session, prefix);
}

int PlimLibrary::PlimSetPictFolder(int session, const char* folder)
{
    return Resolve<TextCall>("PlimSetPictFolder")(session, folder);
}

int PlimLibrary::PlimSetPaperSize(int session, int paperSize, int paperWidth, int paperHeight)
{
    return Resolve<int (*)(int, int, int, int)>("PlimSetPaperSize")(session, paperSize, paperWidth, paperHeight);
}

int PlimLibrary::PlimSetPaperOrient(int session, int paperOrient)
{
    return Resolve<int (*)(int, int)>("PlimSetPaperOrient")(session, paperOrient);
}

int PlimLibrary::PlimSetPageMargin(int session, int left, int right, int top, int bottom)
{
    return Resolve<int (*)(int, int, int, int, int)>("PlimSetPageMargin")(session, left, right, top, bottom);
}

int PlimLibrary::PlimSetFlags(int session, int setReset, int flags)
{
    return Resolve<int (*)(int, int, int)>("PlimSetFlags")(session, setReset, flags);
}

int PlimLibrary::PlimSetHdrFtrText(int session, int hfId, int hfType, const char* text)
{
    return Resolve<int (*)(int, int, int, const char*)>("PlimSetHdrFtrText")(session, hfId, hfType, text);
}

int PlimLibrary::PlimGetLastMessage(int session, char* message, char* debugMessage)
{
    return Resolve<int (*)(int, char*, char*)>("PlimGetLastMessage")(session, message, debugMessage);
}

int PlimLibrary::PlimResetLastMessage(int session)
{
    return Resolve<SessionCall>("PlimResetLastMessage")(session);
}

int PlimLibrary::PlimGetPictCount(int session)
{
    return Resolve<SessionCall>("PlimGetPictCount")(session);
}

int PlimLibrary::PlimGetPictName(int session, int index, char* buffer)
{
    return Resolve<int (*)(int, int, char*)>("PlimGetPictName")(session, index, buffer);
}
