#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class ZDataSetOwnerLink;
class ZDataSymbol;

// What a data set is called and how it is drawn. A run's data set is named
// by its run (the run parameters keep the names of runs), a calibration
// run's by the process-wide calibration-run pattern with its group number;
// every other data set keeps a name of its own. The symbol is made on first
// use: the next default shape and the owner's preferred colour, else the
// next default colour. Used on the GUI thread, but for the calibration-run
// pattern, which any thread may read.
class ZDataSetLabel
{
public:
    static constexpr int32_t RunGroup = 1;
    static constexpr int32_t CalibrationRunGroup = 0x600;

    ZDataSetLabel();
    ZDataSetLabel(const ZDataSetLabel&) = delete;
    ZDataSetLabel& operator=(const ZDataSetLabel&) = delete;
    ~ZDataSetLabel();

    // The name of a data set of the group and group number.
    QString GetName(int32_t group, uint32_t groupNumber) const;
    // A run's name goes to its run when the run takes it; otherwise the name
    // becomes the data set's own. Answers whether the own name changed.
    bool SetName(int32_t group, uint32_t groupNumber, const QString& name);
    // The name of its own, as saved.
    const QString& GetOwnName() const { return m_name; }
    void SetOwnName(const QString& name) { m_name = name; }

    // The symbol, made on first use.
    ZDataSymbol* GetSymbol(const ZDataSetOwnerLink& owner);
    // Answers whether the symbol changed.
    bool SetSymbol(const ZDataSymbol& symbol);
    // The symbol when there is one yet, else null.
    ZDataSymbol* PeekSymbol() const { return m_symbol.get(); }
    // Where a load puts the symbol it reads.
    std::unique_ptr<ZDataSymbol>& SymbolSlot() { return m_symbol; }

    // The name pattern of calibration-run data sets, "%1" standing for the
    // group number. Process-wide and thread-safe.
    static void SetCalibrationRunName(const QString& text);
    static QString GetCalibrationRunName();

private:
    QString m_name;
    std::unique_ptr<ZDataSymbol> m_symbol;
};
