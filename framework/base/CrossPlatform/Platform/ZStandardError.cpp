#include "Platform/ZStandardError.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

ZStandardError::RedirectResult ZStandardError::RedirectToFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return RedirectResult::FileNotOpened;
    // What the stream buffered so far still goes where it was meant to go.
    std::fflush(stderr);
    const bool redirected = ::dup2(fd, STDERR_FILENO) >= 0;
    ::close(fd);
    return redirected ? RedirectResult::Redirected : RedirectResult::NotRedirected;
}
