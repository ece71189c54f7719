/*
 * Expands compact range and conversion tables into hashes and a list, then answers lookups from
 * them. A program code goes through FindUnit to an Emberpad id, and that id goes on to
 * FindConversion for its scale and offset or to UnitsOfGroup for the other units of its kind. The
 * constructor fills the containers from constants and the lookups are const, so an object gives
 * the same answers for its whole life. Codes and ids are both plain ints over overlapping ranges,
 * so a code must not be passed where an id is expected.
 */
#include "Export/EmberpadUnitTables.h"

namespace {

// A run of consecutive codes a..b mapped to consecutive ids from c.
struct UnitRange
{
    int first;
    int last;
    int firstId;
};

// Order inside a group can differ between codes and ids: code 260 lies in 259..261 and becomes 257
// + 1 = 258, while code 257 becomes 260. A code in a gap, such as 1283, has no id.
constexpr UnitRange kUnitMap[] = {
    {0, 0, 0},
    {256, 256, 256},
    {257, 258, 260},
    {259, 261, 257},
    {512, 514, 1024},
    {768, 776, 2048},
    {1024, 1025, 768},
    {1280, 1282, 1280},
    {1284, 1284, 1283},
    {1536, 1537, 1536},
    {1792, 1794, 1792},
    {2048, 2048, 2305},
    {2049, 2049, 2304},
    {2304, 2308, 2560},
    {2560, 2561, 2816},
    {2816, 2817, 3072},
    {3072, 3073, 3328},
    {3328, 3329, 4096},
    {3584, 3585, 5376},
    {3840, 3842, 6912},
    {4096, 4097, 7168},
    {4352, 4355, 7936},
    {4608, 4610, 8192},
    {4864, 4868, 8448},
    {5120, 5121, 3584},
    {5376, 5376, 4352},
    {5632, 5632, 4608},
    {5888, 5888, 9216},
    {6144, 6144, 5632},
    {6656, 6656, 8704},
    {6912, 6912, 4864},
    {7168, 7168, 8960},
    {7680, 7680, 6144},
    {7936, 7936, 512},
    {8192, 8192, 5120},
    {8448, 8448, 3840},
    {8704, 8704, 7424},
    {9472, 9473, 7680},
    {9728, 9728, 5121},
    {10496, 10497, 10496},
    {11008, 11008, 5889},
};

struct Conversion
{
    int unitId;
    double scale;
    double offset;
};

// Each row starts from the first unit of the group: 25 in unit 1024 is 25 x 1.8 + 32 = 77 in unit
// 1025 and 25 + 273.15 = 298.15 in unit 1026.
constexpr Conversion kConversions[] = {
    {261, 1000000, 0},
    {260, 1000, 0},
    {257, 0.016666666666666666, 0},
    {258, 0.0002777777777777778, 0},
    {1025, 1.8, 32},
    {1026, 1, 273.15},
    {769, 1000, 0},
    {1281, 100, 0},
    {1282, 1000, 0},
    {1283, 3.280839895, 0},
    {1537, 0.2248089431, 0},
    {1793, 0.1, 0},
    {1794, 0.0001, 0},
    {2049, 6894.75729317, 0},
    {2050, 6.89475729317, 0},
    {2051, 0.0680459639099, 0},
    {2052, 51.7149203222, 0},
    {2053, 68.9475729317, 0},
    {2054, 2.036021, 0},
    {2055, 51.7149203222, 0},
    {2056, 68.9475729317, 0},
    {2305, 9.80665, 0},
    {2561, 3.28083989501, 0},
    {2562, 3.6, 0},
    {2563, 2.236936292, 0},
    {2564, 1.943844492, 0},
    {2817, 57.2957795, 0},
    {3073, 57.2957795, 0},
    {3329, 57.2957795, 0},
    {4097, 1000, 0},
    {5121, 0.001496, 0},
    {5377, 1000, 0},
    {6913, 1000, 0},
    {6914, 0.035314667, 0},
    {7169, 2.118879973, 0},
    {7681, 1000, 0},
    {7937, 0.001, 0},
    {7938, 0.000001, 0},
    {7939, 1000, 0},
    {8193, 1000, 0},
    {8194, 1000000, 0},
    {8450, 6.241506479963234e+18, 0},
    {8451, 2.7777777777777776e-07, 0},
};

// Ids whose conversion is the identity.
constexpr int kIdentityIds[] = {-1,   -3,   0,    256,  512,  768,  1024, 1280, 1536, 1792, 2048,
                                2304, 2560, 2816, 3072, 3328, 3584, 3840, 4096, 4352, 4608, 4864,
                                5120, 5376, 5632, 5888, 6144, 6656, 6912, 7168, 7424, 7680, 7936,
                                8192, 8448, 8449, 8452, 8704, 8960, 9216, 9472};

// Ranges of the unit list, in list order.
constexpr UnitRange kUnitList[] = {
    {256, 261, 0},     {512, 512, 0},   {768, 769, 0},     {1024, 1026, 0}, {1280, 1283, 0}, {1536, 1537, 0},
    {10496, 10496, 0}, {1792, 1794, 0}, {2048, 2056, 0},   {2304, 2305, 0}, {2560, 2564, 0}, {2816, 2817, 0},
    {3072, 3073, 0},   {3328, 3329, 0}, {3584, 3584, 0},   {3840, 3840, 0}, {4096, 4097, 0}, {4352, 4352, 0},
    {4608, 4608, 0},   {4864, 4864, 0}, {5120, 5121, 0},   {5376, 5377, 0}, {5632, 5632, 0}, {5888, 5889, 0},
    {6144, 6144, 0},   {6400, 6400, 0}, {6656, 6656, 0},   {6912, 6914, 0}, {7168, 7169, 0}, {7424, 7424, 0},
    {7680, 7681, 0},   {7936, 7939, 0}, {8192, 8194, 0},   {8448, 8452, 0}, {8704, 8704, 0}, {8960, 8960, 0},
    {9216, 9216, 0},   {9472, 9472, 0}, {65280, 65280, 0}, {255, 255, 0},   {0, 0, 0},
};

// Unit 1026 gives group 4. Both 0 and 255 give group 0, and 65280 gives group 255.
int GroupOf(int unitId)
{
    return (unitId >> 8) & 0xFF;
}

} // namespace

EmberpadUnitTables::EmberpadUnitTables()
{
    FillStandardMeasurements();
    FillUnitMap();
    FillUnitConversions();
    FillUnitList();
}

void EmberpadUnitTables::FillStandardMeasurements()
{
    // Generic ids 1 to 11 move down by one, so 5 becomes 4, and 0 becomes -1.
    m_standardMeasurements.insert(0, -1);
    for (int id = 1; id <= 11; ++id)
        m_standardMeasurements.insert(id, id - 1);
}

void EmberpadUnitTables::FillUnitMap()
{
    for (const UnitRange& range : kUnitMap) {
        for (int code = range.first; code <= range.last; ++code)
            m_unitMap.insert(code, range.firstId + (code - range.first));
    }
}

void EmberpadUnitTables::FillUnitConversions()
{
    // No id stands in both tables, so the two loops could run in either order. A repeated id would
    // keep the pair inserted last.
    for (int id : kIdentityIds)
        m_conversions.insert(id, qMakePair(1.0, 0.0));
    for (const Conversion& conversion : kConversions)
        m_conversions.insert(conversion.unitId, qMakePair(conversion.scale, conversion.offset));
}

void EmberpadUnitTables::FillUnitList()
{
    // The table's order is kept, not sorted: 10496 follows 1537 directly. UnitList and
    // UnitsOfGroup hand this order on to their callers.
    for (const UnitRange& range : kUnitList) {
        for (int id = range.first; id <= range.last; ++id)
            m_unitList.append(id);
    }
}

// On failure unitId keeps the caller's value, unlike FindConversion, which overwrites its results
// with 0.
bool EmberpadUnitTables::FindUnit(int unitCode, int& unitId) const
{
    const auto found = m_unitMap.constFind(unitCode);
    if (found == m_unitMap.constEnd())
        return false;
    unitId = found.value();
    return true;
}

bool EmberpadUnitTables::FindConversion(int unitId, double& scale, double& offset) const
{
    const auto found = m_conversions.constFind(unitId);
    if (found == m_conversions.constEnd()) {
        scale = 0.0;
        offset = 0.0;
        return false;
    }
    scale = found.value().first;
    offset = found.value().second;
    return true;
}

int EmberpadUnitTables::StandardMeasurement(int genericId) const
{
    // The id serves as its own default, so 12 comes back as 12.
    return m_standardMeasurements.value(genericId, genericId);
}

QVector<int> EmberpadUnitTables::UnitsOfGroup(int unitId) const
{
    QVector<int> units;
    // Without this test -1 would fall into group 255 and match 65280, and 0 would match 255 and
    // itself.
    if (unitId == 0 || unitId == -1)
        return units;
    for (int id : m_unitList) {
        if (GroupOf(id) == GroupOf(unitId))
            units.append(id);
    }
    return units;
}
