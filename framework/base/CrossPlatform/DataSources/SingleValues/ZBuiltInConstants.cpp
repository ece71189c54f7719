/*
 * Keeps one fixed table of constants and passes it row by row to a repository. The unit column
 * decides the path: a row marked CustomUnit is defined through its unit text, while the other rows
 * go in by numeric unit code.
 */
#include "DataSources/SingleValues/ZBuiltInConstants.h"

#include "DataStore/Repository/IRepository.h"
#include "DataStore/Values/ZDataValue.h"

const QVector<ZBuiltInConstants::Entry>& ZBuiltInConstants::GetEntries()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    // Each type number appears once; keep it so, since it becomes the constant's definition id.
    static const QVector<Entry> entries{
        {3, "Speed of light", "c", 299792458.0, 2304, ""},
        {4, "Accel due to gravity", "g", 9.806649999999999, 2048, ""},
        {5, "Gravitational constant", "G", 6.673e-11, CustomUnit, "N·m²/kg²"},
        {6, "Electron charge", "e", -1.602176462e-19, 3330, ""},
        {7, "Planck's constant", "h", 6.62606876e-34, CustomUnit, "J·s"},
        {8, "Boltzmann's constant", "k", 1.3806503e-23, CustomUnit, "J/K"},
        {9, "Gas Constant", "R", 8.314472, CustomUnit, "J/(mol·K)"},
        {10, "Avogadro's number", "NA", 6.02214199e+23, CustomUnit, "1/mol"},
        {11, "Permeability constant", "μ₀", 1.2566370614359e-06, CustomUnit, "N/A²"},
        {12, "Permittivity constant", "ϵ₀", 8.854187817e-12, CustomUnit, "C²/(N·m²)"},
        {13, "electron mass", "", 9.109381880000001e-31, 10496, ""},
        {14, "proton mass", "", 1.67262158e-27, 10496, ""},
        {15, "neutron mass", "", 1.67492716e-27, 10496, ""},
    };
    return entries;
}

void ZBuiltInConstants::Define(ZData::IRepository& repository)
{
    for (const Entry& entry : GetEntries()) {
        // The literals include characters outside ASCII, such as μ₀, hence the UTF-8 decoding.
        const QString name = QString::fromUtf8(entry.name);
        const QString symbol = QString::fromUtf8(entry.symbol);
        const ZDataValue value(entry.value);
        // Planck's constant goes in with the text J·s, the speed of light with code 2304.
        if (entry.unitCode == CustomUnit)
            repository.AddConstantDefinitionByUnitName(entry.constantType, name, symbol, value,
                                                       QString::fromUtf8(entry.unitText));
        else
            repository.AddConstantDefinition(entry.constantType, name, symbol, value, entry.unitCode, 0);
    }
}
