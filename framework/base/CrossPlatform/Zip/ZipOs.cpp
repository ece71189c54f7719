/*
 * Carries out the zip layer's requests with POSIX calls, Qt and iconv, translating between the
 * format's Windows-style values and the host's. Text conversion takes the cheapest way that fits:
 * plain ASCII directly, UTF-8 through Qt, and the two single-byte pages through iconv descriptors
 * kept per thread. Attributes are computed from the mode and name of a file, and only the
 * read-only bit is ever written back. Most functions report failure by their result, while
 * renaming and, on request, removing throw instead. File time functions share the rule that a time
 * of 0 or less stands for the current time.
 */
#include "Zip/ZipOs.h"

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipException.h"
#include "Zip/CZipPathComponent.h"
#include "Zip/CZipString.h"
#include "Zip/ZipDefinitions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr qint64 kFileTimeEpochSeconds = 11644473600LL;
// A FILETIME unit is 100 ns.
constexpr qint64 kFileTimeUnitsPerSecond = 10000000LL;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Null means there is no iconv page for the number. That includes UTF-8, so callers have to test
// for it separately.
const char* CodePageName(int codePage)
{
    switch (codePage) {
    case ZipCodePage::Ansi:
        return "CP1252";
    case ZipCodePage::Oem:
        return "CP437";
    default:
        return nullptr;
    }
}

// One conversion descriptor per direction and code page, kept for the
// thread's life (iconv descriptors must not be shared between threads).
class ThreadConverters
{
public:
    ~ThreadConverters()
    {
        for (iconv_t& cd : m_descriptors) {
            if (cd != iconv_t(-1))
                iconv_close(cd);
        }
    }
    // toText: code page to UTF-16LE; otherwise UTF-16LE to the code page.
    iconv_t Get(int codePage, bool toText)
    {
        // Slots 0 and 1 are the ANSI page from and to text, 2 and 3 the OEM page. Other code pages
        // must be turned away before this, since they would land in the ANSI slots.
        const int slot = (codePage == ZipCodePage::Oem ? 2 : 0) + (toText ? 1 : 0);
        iconv_t& cd = m_descriptors[slot];
        if (cd == iconv_t(-1)) {
            const char* page = CodePageName(codePage);
            // Naming the byte order keeps iconv from writing or expecting a byte order mark. A
            // failed open leaves the slot at -1, so the next call tries again.
            cd = toText ? iconv_open("UTF-16LE", page) : iconv_open(page, "UTF-16LE");
        } else {
            // Puts a used descriptor back into its initial state, in case the last conversion
            // stopped on an error.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return cd;
    }

private:
    iconv_t m_descriptors[4] = {iconv_t(-1), iconv_t(-1), iconv_t(-1), iconv_t(-1)};
};

iconv_t Converter(int codePage, bool toText)
{
    static thread_local ThreadConverters converters;
    return converters.Get(codePage, toText);
}

bool AllAscii(const char* bytes, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

// Runs iconv until the input is used up; at each byte it refuses, one unit is written by hand and
// the conversion goes on behind it. Returns -1 when no converter can be had or on another iconv
// error.
int SinglePageToText(const char* bytes, qint64 count, int codePage, QString& text)
{
    iconv_t cd = Converter(codePage, true);
    if (cd == iconv_t(-1))
        return -1;
    // One UTF-16 unit per byte in these pages.
    std::vector<char16_t> units(size_t(count) + 1);
    // iconv wants a non-const pointer but only moves it; the bytes are not changed.
    char* in = const_cast<char*>(bytes);
    size_t inLeft = size_t(count);
    char* out = reinterpret_cast<char*>(units.data());
    size_t outLeft = units.size() * sizeof(char16_t);
    while (inLeft > 0) {
        // Success means all input was consumed. On EILSEQ, in, out and both counts have advanced
        // up to the refused byte. For 41 81 42 in CP1252, "A" is converted, 81 is undefined and
        // becomes U+0081, and the next round converts "B": three units.
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            return -1;
        // A byte the page leaves undefined keeps its own value, as the
        // system conversion of these pages does.
        const char16_t unit = static_cast<unsigned char>(*in);
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
        outLeft -= sizeof unit;
        ++in;
        --inLeft;
    }
    const size_t made = (out - reinterpret_cast<char*>(units.data())) / sizeof(char16_t);
    text = QString::fromUtf16(units.data(), int(made));
    return text.size();
}

// The reverse of SinglePageToText, with the same loop around iconv. The buffer is allocated only
// after the conversion has succeeded, so a result of -1 leaves it as it was.
int TextToSinglePage(const QString& text, CZipAutoBuffer& bytes, int codePage)
{
    iconv_t cd = Converter(codePage, false);
    if (cd == iconv_t(-1))
        return -1;
    // One byte per UTF-16 unit is enough, as these pages use one byte for a character and a
    // surrogate pair gives a single "?".
    std::vector<char> out(size_t(text.size()));
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = size_t(text.size()) * sizeof(QChar);
    char* to = out.data();
    size_t toLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &toLeft) != size_t(-1))
            break;
        if ((errno != EILSEQ && errno != EINVAL) || toLeft == 0)
            return -1;
        // A character the page lacks becomes "?"; a surrogate pair is one
        // character.
        const QChar c = *reinterpret_cast<const QChar*>(in);
        // "a" followed by a character outside the BMP is three units: "a" is converted, then both
        // surrogates are skipped for one "?", which makes 2 bytes.
        const size_t skip = c.isHighSurrogate() && inLeft >= 2 * sizeof(QChar) ? 2 : 1;
        *to++ = '?';
        --toLeft;
        in += skip * sizeof(QChar);
        inLeft -= skip * sizeof(QChar);
    }
    const quint32 made = quint32(to - out.data());
    bytes.Allocate(made);
    if (made > 0)
        std::memcpy(bytes.GetBuffer(), out.data(), made);
    return int(made);
}

// Follows symbolic links, so a dangling link fails here.
bool StatPath(const QString& path, struct stat& info)
{
    return !path.isEmpty() && ::stat(Native(path).constData(), &info) == 0;
}

// Null becomes UTIME_OMIT, which makes the system keep that time. Other times are set to whole
// seconds.
timespec ToTimespec(const qint64* time)
{
    timespec value{};
    if (!time) {
        value.tv_nsec = UTIME_OMIT;
        return value;
    }
    value.tv_sec = time_t(*time > 0 ? *time : ZipOs::Now());
    return value;
}

} // namespace

namespace ZipOs {

qint64 Now()
{
    return qint64(std::time(nullptr));
}

int BytesToText(const char* bytes, qint64 count, int codePage, QString& text)
{
    if (count < 0)
        count = bytes ? qint64(std::strlen(bytes)) : 0;
    // Tested before the code page, so empty input gives 0 even for an unknown page.
    if (count == 0 || !bytes) {
        text.clear();
        return 0;
    }
    if (codePage != ZipCodePage::Utf8 && !CodePageName(codePage))
        return -1;
    // The three pages agree on ASCII, which nearly every name is.
    if (AllAscii(bytes, count)) {
        text = QString::fromLatin1(bytes, int(count));
        // The count is in UTF-16 units, here and below: a four-byte UTF-8 character counts as 2.
        return text.size();
    }
    if (codePage == ZipCodePage::Utf8) {
        text = QString::fromUtf8(bytes, int(count));
        return text.size();
    }
    return SinglePageToText(bytes, count, codePage, text);
}

int TextToBytes(const QString& text, CZipAutoBuffer& bytes, int codePage)
{
    if (text.isEmpty()) {
        bytes.Release();
        return 0;
    }
    if (codePage != ZipCodePage::Utf8 && !CodePageName(codePage))
        return -1;
    if (CZipString::IsAscii(text) || codePage == ZipCodePage::Utf8) {
        const QByteArray encoded = codePage == ZipCodePage::Utf8 ? text.toUtf8() : text.toLatin1();
        // Only the encoded bytes are copied, without a terminating zero, so callers have to use
        // the returned count.
        bytes.Allocate(quint32(encoded.size()));
        std::memcpy(bytes.GetBuffer(), encoded.constData(), size_t(encoded.size()));
        return encoded.size();
    }
    return TextToSinglePage(text, bytes, codePage);
}

bool CreateFolder(const QString& path)
{
    // The umask of the process reduces 0777. An existing folder makes this fail; ForceFolder is
    // the one that accepts it.
    return !path.isEmpty() && ::mkdir(Native(path).constData(), 0777) == 0;
}

// Works by recursion: an existing folder ends it, otherwise the parent is made first and then the
// folder itself. A plain file in the way gives false, since mkdir fails and PathExists answers 1.
bool ForceFolder(const QString& path)
{
    QString folder = path;
    CZipString::TrimRightSeparators(folder);
    if (folder.isEmpty())
        return !path.isEmpty(); // the root
    if (PathExists(folder) == -1)
        return true;
    const QString parent = CZipPathComponent(folder).GetFilePath();
    // A path that is its own parent, or has none, would recurse without end or ask for an empty
    // folder.
    if (parent != folder && !parent.isEmpty() && !ForceFolder(parent))
        return false;
    // The second test covers another process making the folder between the check above and mkdir.
    return CreateFolder(folder) || PathExists(folder) == -1;
}

int PathExists(const QString& path)
{
    struct stat info;
    if (StatPath(path, info))
        return S_ISDIR(info.st_mode) ? -1 : 1;
    // stat fails on a dangling link because its target is missing; lstat looks at the link itself.
    // A link to a folder has already given -1 above.
    if (!path.isEmpty() && ::lstat(Native(path).constData(), &info) == 0)
        return 1;
    return 0;
}

// A regular file of mode 0444 named ".profile" gives 0x20 + 0x01 + 0x02 = 0x23, a folder "docs" of
// mode 0755 gives 0x10. The names "." and ".." are folder references and do not count as hidden.
quint32 AttributesFromMode(quint32 mode, const QString& name)
{
    quint32 attributes = S_ISDIR(mode) ? ZipAttribute::Directory : ZipAttribute::Archive;
    if (!(mode & S_IWUSR))
        attributes |= ZipAttribute::ReadOnly;
    const QString fileName = CZipPathComponent(name).GetFileName();
    if (fileName.startsWith(QLatin1Char('.')) && fileName != QLatin1String(".") &&
        fileName != QLatin1String(".."))
        attributes |= ZipAttribute::Hidden;
    return attributes;
}

bool GetFileAttributes(const QString& path, quint32& attributes)
{
    struct stat info;
    if (!StatPath(path, info))
        return false;
    QString name = path;
    // The attributes depend on the last part of the name, so separators behind it are removed
    // first.
    CZipString::TrimRightSeparators(name);
    attributes = AttributesFromMode(info.st_mode, name);
    return true;
}

namespace {
// Works out the new permission bits. Read-only takes the write bit from everyone, 0664 to 0444,
// while clearing it gives write back to the owner alone, 0444 to 0644, so the two do not undo each
// other for group and others.
mode_t ModeWithAttributes(mode_t mode, quint32 attributes)
{
    mode &= 07777;
    if (S_ISDIR(mode))
        return mode;
    if (attributes & ZipAttribute::ReadOnly)
        return mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    return mode | S_IWUSR;
}
} // namespace

bool SetFileAttributes(const QString& path, quint32 attributes)
{
    struct stat info;
    if (!StatPath(path, info))
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    const mode_t mode = ModeWithAttributes(info.st_mode, attributes);
    // No chmod when the mode is already right, so a file the process may not change still succeeds
    // if nothing has to change.
    return mode == (info.st_mode & 07777) || ::chmod(Native(path).constData(), mode) == 0;
}

// Goes through the descriptor, so it reaches the opened file even if its path has since been
// renamed or replaced.
bool SetDescriptorAttributes(int descriptor, quint32 attributes)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode))
        return true;
    const mode_t mode = ModeWithAttributes(info.st_mode, attributes);
    return mode == (info.st_mode & 07777) || ::fchmod(descriptor, mode) == 0;
}

bool GetFileTimes(const QString& path, qint64& modification, qint64* creation, qint64* access)
{
    struct statx info;
    const bool found =
        !path.isEmpty() && ::statx(AT_FDCWD, Native(path).constData(), 0,
                                   STATX_MTIME | STATX_ATIME | STATX_CTIME | STATX_BTIME, &info) == 0;
    if (found) {
        // The mask tells whether the file system really supplied a birth time; without that bit
        // the field means nothing.
        const qint64 born =
            (info.stx_mask & STATX_BTIME) ? qint64(info.stx_btime.tv_sec) : qint64(info.stx_ctime.tv_sec);
        const qint64 modified = qint64(info.stx_mtime.tv_sec);
        const qint64 accessed = qint64(info.stx_atime.tv_sec);
        // All or nothing: one requested time at or before 1970 discards the others too, and every
        // output becomes the current time with a false result. This keeps 0, which stands for
        // unknown, out of the outputs.
        if (modified > 0 && (!creation || born > 0) && (!access || accessed > 0)) {
            modification = modified;
            if (creation)
                *creation = born;
            if (access)
                *access = accessed;
            return true;
        }
    }
    const qint64 now = Now();
    modification = now;
    if (creation)
        *creation = now;
    if (access)
        *access = now;
    return false;
}

bool SetFileTimes(int descriptor, const qint64* modification, const qint64* creation, const qint64* access)
{
    // The system call takes the access time first and the modification time second, the reverse of
    // this function's parameters.
    Q_UNUSED(creation)
    const timespec times[2] = {ToTimespec(access), ToTimespec(modification)};
    return descriptor >= 0 && ::futimens(descriptor, times) == 0;
}

bool SetFileTimesByPath(const QString& path, const qint64* modification, const qint64* creation,
                        const qint64* access)
{
    Q_UNUSED(creation)
    const timespec times[2] = {ToTimespec(access), ToTimespec(modification)};
    // The flag 0 follows links, so the target's times change; AT_FDCWD resolves a relative path
    // from the current folder.
    return !path.isEmpty() && ::utimensat(AT_FDCWD, Native(path).constData(), times, 0) == 0;
}

bool GetFileSize(const QString& path, quint64& size)
{
    struct stat info;
    // A folder has no size to report; size is left untouched on failure.
    if (!StatPath(path, info) || S_ISDIR(info.st_mode))
        return false;
    size = quint64(info.st_size);
    return true;
}

bool RenameFile(const QString& from, const QString& to)
{
    // rename replaces an existing target file without asking, and it cannot move a file to another
    // file system; that case throws as well.
    if (::rename(Native(from).constData(), Native(to).constData()) != 0)
        CZipException::Throw(CZipException::NotRenamed, from);
    return true;
}

bool RemoveFile(const QString& path, bool raise, int flags)
{
    bool removed = false;
    quint32 attributes = 0;
    // Folders are left out, so their write bits never count as a reason to refuse. For a missing
    // path this is false, and the removal below reports the failure.
    const bool readOnly = GetFileAttributes(path, attributes) && (attributes & ZipAttribute::ReadOnly) &&
                          !(attributes & ZipAttribute::Directory);
    if (readOnly && !(flags & RemoveReadOnly)) {
        // No system call has failed here, so the reason is set by hand.
        errno = EACCES;
    } else if (readOnly && !SetFileAttributes(path, ZipAttribute::Archive)) {
        // errno tells why.
    } else if (flags & RemoveToTrash) {
        QFile file(path);
        removed = file.moveToTrash();
    } else {
        // unlink does not remove folders, so a folder path fails here.
        removed = !path.isEmpty() && ::unlink(Native(path).constData()) == 0;
    }
    if (!removed && raise)
        CZipException::Throw(CZipException::NotRemoved, path);
    return removed;
}

// Picks a folder first and then creates the file in it. With required at 0 free space is not asked
// for, so the given folder or else the temporary one is taken at once. If creation fails in the
// chosen folder, the result is empty and no other folder is tried.
QString MakeTempFileName(const QString& folder, quint64 required)
{
    QString chosen;
    if (!folder.isEmpty() && (required == 0 || GetFreeSpace(folder) >= required)) {
        chosen = folder;
    } else {
        const QString temporary = QDir::tempPath();
        QString current;
        if (temporary.isEmpty())
            return QString();
        if (required == 0 || GetFreeSpace(temporary) >= required)
            chosen = temporary;
        else if (GetCurrentFolder(current) && GetFreeSpace(current) >= required)
            chosen = current;
        else
            return QString();
    }
    CZipString::AppendSeparator(chosen);
    // mkstemp overwrites the six X in place, so this array holds the real name afterwards and has
    // to be the one decoded below.
    QByteArray name = Native(chosen + QStringLiteral("ZARXXXXXX"));
    // mkstemp makes the file with permissions 0600.
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0)
        return QString();
    ::close(descriptor);
    // The descriptor is closed but the file stays, which keeps the name taken; the caller opens it
    // by name and has to remove it.
    return QFile::decodeName(name);
}

// The path may name an archive that does not exist yet, so the loop climbs from parent to parent
// until statvfs accepts one. An empty parent means a relative path and is replaced by ".". A step
// that leads nowhere new ends the loop, and the limit of 4096 bounds it in any case.
quint64 GetFreeSpace(const QString& path)
{
    QString probe = path;
    for (int depth = 0; depth < 4096 && !probe.isEmpty(); ++depth) {
        struct statvfs info;
        if (::statvfs(Native(probe).constData(), &info) == 0)
            return quint64(info.f_bfree) * quint64(info.f_frsize);
        CZipString::TrimRightSeparators(probe);
        const QString parent = CZipPathComponent(probe).GetFilePath();
        if (parent == probe)
            break;
        const QString next = parent.isEmpty() ? QStringLiteral(".") : parent;
        if (next == probe)
            break;
        probe = next;
    }
    return 0;
}

bool IsRemovableDrive(const QString& path)
{
    Q_UNUSED(path)
    return false;
}

bool SetVolumeLabel(const QString& path, const QString& label)
{
    Q_UNUSED(path)
    Q_UNUSED(label)
    return false;
}

bool GetCurrentFolder(QString& path)
{
    path = QDir::currentPath();
    return !path.isEmpty();
}

// Time 1 gives (1 + 11644473600) * 10000000 = 116444736010000000. The epoch shift comes before the
// scaling, as it is in seconds.
quint64 TimeToFileTime(qint64 time)
{
    if (time <= 0)
        time = Now();
    return quint64(time + kFileTimeEpochSeconds) * quint64(kFileTimeUnitsPerSecond);
}

bool FileTimeToTime(quint64 fileTime, qint64& time)
{
    if (fileTime == 0)
        return false;
    // The division drops fractions of a second and makes the value small enough for a signed type
    // before the subtraction. 116444736010000000 gives 1; 116444736000000000 is exactly 1970,
    // gives 0 and fails, leaving time unchanged.
    const qint64 seconds = qint64(fileTime / quint64(kFileTimeUnitsPerSecond)) - kFileTimeEpochSeconds;
    if (seconds <= 0)
        return false;
    time = seconds;
    return true;
}

} // namespace ZipOs
