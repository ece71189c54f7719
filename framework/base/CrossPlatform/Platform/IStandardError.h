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
        // The file could not be created or emptied.
        FileNotOpened,
        // The file was opened but the stream could not be pointed at it.
        NotRedirected
    };

    virtual ~IStandardError() = default;
    // Creates the file (emptying it unless another running process writes it
    // too) and points the standard error stream at it; the stream object
    // itself stays valid. On failure the stream stays as it was.
    virtual RedirectResult RedirectToFile(const QString& path) = 0;
};
