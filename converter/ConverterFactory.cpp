/*
 * Makes converter objects for callers that may be C programs, so failures come back as nullptr
 * plus a message instead of an exception. ConverterCreate checks the name, reads the settings,
 * checks the code page and only then builds the object. The message is kept per thread, so
 * ConverterLastError must be called on the thread whose ConverterCreate failed.
 */
#include "ConverterFactory.h"

#include "ConverterError.h"
#include "PlimLibrary.h"
#include "converter.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <new>
#include <string>

namespace {

thread_local std::string t_lastError;

// The reference converter installed beside this library.
QString ReferenceConverterBesideUs()
{
    Dl_info info{};
    // dladdr names the binary that holds ConverterCreate, so a library in /opt/a/lib gives
    // /opt/a/lib/libplimref.so whatever the working directory; without an answer the bare name is
    // used.
    if (dladdr(reinterpret_cast<const void*>(&ConverterCreate), &info) == 0 || info.dli_fname == nullptr)
        return QStringLiteral("plimref");
    const QDir folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    return folder.filePath(QStringLiteral("libplimref.so"));
}

} // namespace

ConverterSettings ConverterSettings::FromEnvironment()
{
    ConverterSettings settings;
    settings.libraryFile = qEnvironmentVariable("TARNEL_PLIM_LIBRARY");
    // A variable that is set but empty counts as unset, here and for the code page.
    if (settings.libraryFile.isEmpty())
        settings.libraryFile = ReferenceConverterBesideUs();
    settings.codePage = qgetenv("TARNEL_CODE_PAGE");
    if (settings.codePage.isEmpty())
        settings.codePage = "UTF-8";
    return settings;
}

QObject* ConverterCreate(const char* progId)
{
    // Nothing is thrown to the caller, which may be a C program.
    try {
        t_lastError.clear();
        // Null is tested first because a std::string must not be built from it; the comparison is
        // exact, case included.
        if (progId == nullptr || std::string(progId) != kConverterProgId) {
            t_lastError = std::string("No class is known as \"") + (progId != nullptr ? progId : "") + "\".";
            return nullptr;
        }
        const ConverterSettings settings = ConverterSettings::FromEnvironment();
        QTextCodec* codec = ConverterText::CodecNamed(settings.codePage);
        if (codec == nullptr) {
            t_lastError = "The code page \"" + settings.codePage.toStdString() + "\" is not known.";
            return nullptr;
        }
        if (!ConverterText::IsEightBit(codec)) {
            t_lastError = "The code page \"" + settings.codePage.toStdString() +
                          "\" does not write texts as 8-bit strings.";
            return nullptr;
        }
        return new converter(std::make_unique<PlimLibrary>(settings.libraryFile), ConverterText(codec));
    } catch (const ConverterError& error) {
        t_lastError = error.what();
    } catch (const std::bad_alloc&) {
        t_lastError = "The converter object could not be made: out of memory.";
    } catch (...) {
        t_lastError = "The converter object could not be made.";
    }
    return nullptr;
}

void ConverterRelease(QObject* object)
{
    delete object;
}

const char* ConverterLastError()
{
    // The pointer is good only until the next ConverterCreate on this thread, which rewrites the
    // string.
    return t_lastError.c_str();
}
