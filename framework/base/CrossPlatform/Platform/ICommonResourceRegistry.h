#pragma once

class QString;

// Where the installation records the common resource folder shared by the
// maker's programs (the value "Path" of the machine-wide "Common" key).
class ICommonResourceRegistry
{
public:
    virtual ~ICommonResourceRegistry() = default;
    // True and the folder when the value could be read.
    virtual bool ReadCommonResourcePath(QString& path) const = 0;
};
