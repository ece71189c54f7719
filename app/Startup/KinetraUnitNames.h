#pragma once

// Units named as a person reads them ("m/s") rather than by their tags
// ("mps"), in formulas and labels: the installed datasheets' unit strings
// become the unit registry's names. Installed once the datasheets are read,
// removed before they go. GUI thread.
namespace KinetraUnitNames {

void Install();
void Remove();

} // namespace KinetraUnitNames
