#include "Platform/ZStandardError.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int ZStandardError::OpenSharedLog(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // Every process writing the log holds a shared lock on it for its whole
    // life. Only a process that can take it exclusively is alone and starts
    // the log afresh; one that starts beside another appends to its lines.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    // Turns an exclusive lock into a shared one, or waits for the process
    // that holds it exclusively while it empties the file.
    ::flock(fd, LOCK_SH);
    return fd;
}

ZStandardError::RedirectResult ZStandardError::RedirectToFile(const QString& path)
{
    const int fd = OpenSharedLog(path);
    if (fd < 0)
        return RedirectResult::FileNotOpened;
    // What the stream buffered so far still goes where it was meant to go.
    std::fflush(stderr);
    const bool redirected = ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return redirected ? RedirectResult::Redirected : RedirectResult::NotRedirected;
}
