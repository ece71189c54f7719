#pragma once

class QString;

// The process's standard error stream, behind an interface so tests can make
// taking it over fail. Used once at start-up, before other threads exist.
class IStandardError
{
public:
    enum class RedirectResult
    {
        Redirected,
        // The file could not be created or truncated.
        FileNotOpened,
        // The file was opened but the stream could not be pointed at it.
        NotRedirected
    };

    virtual ~IStandardError() = default;
    // Creates or truncates the file and points the standard error stream at it;
    // the stream object itself stays valid. On failure the stream stays as it was.
    virtual RedirectResult RedirectToFile(const QString& path) = 0;
};
