#pragma once

#include <QString>
#include <QVector>

namespace ZData {
class IRepository;
}

// The physical constants every experiment holds (the speed of light, g, ...)
// as the default document stores them: constant type, name, symbol, value
// and unit code (0x8000 for a unit given by its text). Define hands them to
// the repository, which makes one constant of each for every new or loaded
// experiment that lacks it. GUI thread.
class ZBuiltInConstants
{
public:
    static constexpr int CustomUnit = 0x8000;
    // The generic type of a constant whose unit is given by its text.
    static constexpr int CustomGenericType = 1000;

    struct Entry
    {
        int constantType;
        const char* name;
        // UTF-8; empty for none.
        const char* symbol;
        double value;
        int unitCode;
        // The unit's text where unitCode is CustomUnit.
        const char* unitText;
    };

    ZBuiltInConstants() = delete;

    static const QVector<Entry>& GetEntries();
    static void Define(ZData::IRepository& repository);
};
