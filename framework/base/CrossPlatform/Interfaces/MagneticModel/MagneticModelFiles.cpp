/*
 * Loads World Magnetic Model coefficients from two text layouts into heap-allocated models.
 * MAG_LoadModelFile looks at the first character: a percent sign sends the file to
 * MAG_ReadModelsSHDF, which allocates as it reads; otherwise one pass finds the highest degree,
 * the arrays are sized from it, and MAG_ReadModelCoefficients reopens the file to fill them. Both
 * paths store through StoreRecord, which turns degree and order into a checked array index. Models
 * are handed over as raw pointers, to be freed with MAG_FreeModelMemory.
 */
#include "Interfaces/MagneticModel/MagneticModelFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int kLineLength = 1024;
// fgets keeps at most 79 characters per call, so a classic record has to fit in that; the rest of
// a longer line would come back as the next line.
constexpr int kClassicLine = 80;

// The coefficients of the degrees below n: n(n+1)/2.
int FileTerms(int n)
{
    // Degree 2 starts at 2 * 3 / 2 = 3, so n = 2, m = 1 lands at 3 + 1 = 4.
    return n * (n + 1) / 2;
}

// Reads a line of at most size - 1 characters; false at the end of the file.
bool ReadLine(FILE* file, char* line, int size)
{
    return std::fgets(line, size, file) != nullptr;
}

// The first integer of a line, when the line starts with one.
bool LeadingInteger(const char* line, long& value)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise
    // reject a good line.
    errno = 0;
    value = std::strtol(p, &end, 10);
    return end != p && errno == 0;
}

// A model degree at the start of a header value (after blanks; what
// follows the number is passed over): false when the value holds no number,
// or one outside 0..MAG_MAX_DEGREE.
bool ReadHeaderDegree(const char* value, int& degree)
{
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over by hand.
    while (*value == ' ' || *value == '\t')
        ++value;
    if (*value == '+')
        ++value;
    const char* end = value + std::strlen(value);
    int read = 0;
    const std::from_chars_result result = std::from_chars(value, end, read, 10);
    if (result.ec != std::errc() || read < 0 || read > MAG_MAX_DEGREE)
        return false;
    degree = read;
    return true;
}

// Cuts trailing white space in place, the newline kept by fgets included. The cast is needed
// because isspace is undefined for negative char values.
void TrimRight(char* line)
{
    int length = int(std::strlen(line));
    while (length > 0 && std::isspace(static_cast<unsigned char>(line[length - 1])))
        line[--length] = '\0';
}

bool IsBlank(const char* line)
{
    for (; *line; ++line) {
        if (!std::isspace(static_cast<unsigned char>(*line)))
            return false;
    }
    return true;
}

// The target must hold 32 characters. strncpy adds no terminator when the source has 31 or more,
// hence the explicit one.
void CopyName(char* target, const char* source)
{
    std::strncpy(target, source, 31);
    target[31] = '\0';
}

// The highest degree the model's coefficient arrays hold.
int HeldDegree(const MAGtype_MagneticModel& model)
{
    // For degree N the size is (N+1)(N+2)/2, so the root of twice the size lies between N+1 and
    // N+2. For 91 entries: sqrt(182) = 13.49, cut to 13, gives degree 12.
    return int(std::sqrt(2.0 * double(model.Main_Field_Coeff_G.size()))) - 1;
}

// One coefficient record of a file: degree n, order m, the Gauss
// coefficients and their yearly changes.
struct CoefficientRecord
{
    int n = 0;
    int m = 0;
    double g = 0.0;
    double h = 0.0;
    double gdot = 0.0;
    double hdot = 0.0;
};

// Puts a record into the model's arrays; a record outside
// 1 <= n <= maxDegree, 0 <= m <= n, or past the arrays is passed over.
void StoreRecord(MAGtype_MagneticModel& model, int maxDegree, const CoefficientRecord& r)
{
    if (r.n < 1 || r.n > maxDegree || r.m < 0 || r.m > r.n)
        return;
    const size_t k = size_t(FileTerms(r.n) + r.m);
    if (k >= model.Main_Field_Coeff_G.size() || k >= model.Main_Field_Coeff_H.size() ||
        k >= model.Secular_Var_Coeff_G.size() || k >= model.Secular_Var_Coeff_H.size())
        return;
    model.Main_Field_Coeff_G[k] = r.g;
    model.Main_Field_Coeff_H[k] = r.h;
    model.Secular_Var_Coeff_G[k] = r.gdot;
    model.Secular_Var_Coeff_H[k] = r.hdot;
}

} // namespace

MAGtype_MagneticModel* MAG_AllocateModelMemory(int degree)
{
    if (degree < 0 || degree > MAG_MAX_DEGREE) {
        std::printf("\nError allocating in MAG_AllocateModelMemory.\n");
        return nullptr;
    }
    auto* model = new (std::nothrow) MAGtype_MagneticModel;
    if (!model) {
        std::printf("\nError allocating in MAG_AllocateModelMemory.\n");
        return nullptr;
    }
    try {
        // The terms below the degree plus its own orders 0 to degree: for 12, 78 + 13 = 91. nMax
        // stays 0 here and has to be set afterwards.
        const size_t entries = size_t(FileTerms(degree) + degree + 1);
        model->Main_Field_Coeff_G.assign(entries, 0.0);
        model->Main_Field_Coeff_H.assign(entries, 0.0);
        model->Secular_Var_Coeff_G.assign(entries, 0.0);
        model->Secular_Var_Coeff_H.assign(entries, 0.0);
    } catch (const std::bad_alloc&) {
        delete model;
        std::printf("\nError allocating in MAG_AllocateModelMemory.\n");
        return nullptr;
    }
    return model;
}

bool MAG_FreeModelMemory(MAGtype_MagneticModel* model)
{
    delete model;
    return true;
}

// Needs an allocated model with nMax already set, since records above nMax are dropped. Returns
// true once the file opens, whatever its lines hold.
bool MAG_ReadModelCoefficients(const char* path, MAGtype_MagneticModel* model)
{
    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::printf("\nError opening coefficient file\n");
        return false;
    }
    model->Main_Field_Coeff_G[0] = model->Main_Field_Coeff_H[0] = 0.0;
    model->Secular_Var_Coeff_G[0] = model->Secular_Var_Coeff_H[0] = 0.0;
    char line[kClassicLine] = {};
    if (ReadLine(file, line, kClassicLine)) {
        char name[kClassicLine] = {};
        double epoch = 0.0;
        // Without a number the epoch keeps its earlier value; without a name the model's name
        // becomes empty.
        if (std::sscanf(line, "%lf%79s", &epoch, name) >= 1)
            model->epoch = epoch;
        CopyName(model->ModelName, name);
    }
    while (ReadLine(file, line, kClassicLine)) {
        if (std::strncmp(line, "9999", 4) == 0)
            break;
        CoefficientRecord r;
        // Degree and order are enough to accept a line; missing values stay 0 from the record's
        // defaults.
        if (std::sscanf(line, "%d%d%lf%lf%lf%lf", &r.n, &r.m, &r.g, &r.h, &r.gdot, &r.hdot) < 2)
            continue;
        // Only what the arrays hold: 0 <= m <= n <= N.
        StoreRecord(*model, model->nMax, r);
    }
    std::fclose(file);
    return true;
}

namespace {

// The values of one model's percent lines, gathered apart because the model itself is allocated
// only at its first coefficient line.
struct ShdfHeader
{
    char name[32] = {};
    double startYear = 0.0;
    double endYear = 0.0;
    double epoch = 0.0;
    int staticDegree = 0;
    int secVarDegree = 0;
    int externalDegree = 0;
};

// Null, as after a failed allocation, is passed over. The secular degree is held within 0..nMax:
// static 12 with secular 15 gives 12.
void AssignShdfHeader(MAGtype_MagneticModel* model, const ShdfHeader& header)
{
    if (!model)
        return;
    CopyName(model->ModelName, header.name);
    model->epoch = header.startYear;
    model->nMax = std::min(header.staticDegree, MAG_MAX_DEGREE);
    model->nMaxSecVar = std::min(std::max(header.secVarDegree, 0), model->nMax);
    model->SecularVariationUsed = header.secVarDegree > 0 ? 1 : 0;
    model->CoefficientFileEndDate = header.endYear;
}

} // namespace

// Works in two states: the first percent line of a block sets inHeader, and the first coefficient
// line clears it and allocates the model. A header without coefficients leaves its slot unwritten
// though it is read later, so the caller has to pass null slots. After an error result, models
// already read stay in the slots for the caller to free.
int MAG_ReadModelsSHDF(const char* path, MAGtype_MagneticModel** models, int count)
{
    FILE* file = std::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "File open error: %s\n", std::strerror(errno));
        return -1;
    }
    // The switch below tests positions in this table, so an entry added or moved in the middle
    // means renumbering the cases.
    static const char* const kKeywords[] = {
        "SHDF ",          "ModelName: ",      "Publisher: ",    "ReleaseDate: ",
        "DataCutOff: ",   "ModelStartYear: ", "ModelEndYear: ", "Epoch: ",
        "IntStaticDeg: ", "IntSecVarDeg: ",   "ExtStaticDeg: ", "ExtSecVarDeg: ",
        "GeoMagRefRad: ", "Normalization: ",  "SpatBasFunc: "};
    char line[kLineLength] = {};
    int modelCount = 0;
    bool inHeader = false;
    ShdfHeader header;
    int allocatedDegree = -1;
    while (ReadLine(file, line, kLineLength)) {
        // Trimming also takes the blank after a keyword without a value; the keyword then no
        // longer matches and its default stays.
        TrimRight(line);
        if (line[0] == '\0' || IsBlank(line) || line[0] == '#')
            continue;
        if (line[0] == '%') {
            if (!inHeader) {
                // A header after coefficients starts the next model.
                if (modelCount > 0)
                    AssignShdfHeader(models[modelCount - 1], header);
                if (modelCount + 1 > count) {
                    std::printf("Header limit exceeded - too many models in model file. (%d)\n",
                                modelCount + 1);
                    std::fclose(file);
                    return count + 1;
                }
                ++modelCount;
                header = ShdfHeader();
                allocatedDegree = -1;
                inHeader = true;
            }
            const char* text = line + 1;
            for (int keyword = 0; keyword < int(sizeof kKeywords / sizeof kKeywords[0]); ++keyword) {
                const size_t length = std::strlen(kKeywords[keyword]);
                if (std::strncmp(text, kKeywords[keyword], length) != 0)
                    continue;
                const char* value = text + length;
                switch (keyword) {
                case 1:
                    CopyName(header.name, value);
                    break;
                case 5:
                    header.startYear = std::atof(value);
                    break;
                case 6:
                    header.endYear = std::atof(value);
                    break;
                case 7:
                    header.epoch = std::atof(value);
                    break;
                case 8:
                case 9:
                case 10: {
                    int degree = 0;
                    if (!ReadHeaderDegree(value, degree)) {
                        std::printf("Degree out of range in model. (%s%s)\n", kKeywords[keyword], value);
                        std::fclose(file);
                        return -3;
                    }
                    if (keyword == 8)
                        header.staticDegree = degree;
                    else if (keyword == 9)
                        header.secVarDegree = degree;
                    else
                        header.externalDegree = degree;
                    // The first positive static or external degree sizes the arrays; the secular
                    // degree does not count.
                    if (keyword != 9 && allocatedDegree < 0 && degree > 0)
                        allocatedDegree = degree;
                    break;
                }
                default:
                    break;
                }
                break;
            }
            continue;
        }
        // A coefficient line.
        if (inHeader) {
            inHeader = false;
            if (allocatedDegree < 0) {
                std::printf("Degree not found in model. Memory cannot be allocated.\n");
                std::fclose(file);
                return -2;
            }
            models[modelCount - 1] = MAG_AllocateModelMemory(std::min(allocatedDegree, MAG_MAX_DEGREE));
        }
        MAGtype_MagneticModel* model = modelCount > 0 ? models[modelCount - 1] : nullptr;
        if (!model) {
            if (modelCount == 0) {
                std::printf("Degree not found in model. Memory cannot be allocated.\n");
                std::fclose(file);
                return -2;
            }
            // This model could not be allocated: its coefficients are skipped, while later models
            // can still be read.
            continue;
        }
        char type = 0;
        CoefficientRecord r;
        if (std::sscanf(line, "%c,%d,%d", &type, &r.n, &r.m) < 3)
            continue;
        // At order 0 the h fields are empty, which %lf cannot match, so the commas are spelled
        // out. The line I,2,0,-2500.0,,-11.5, gives g = -2500.0 and gdot = -11.5, with h and hdot
        // left at 0.
        if (r.m == 0)
            std::sscanf(line, "%c,%d,%d,%lf,,%lf,", &type, &r.n, &r.m, &r.g, &r.gdot);
        else
            std::sscanf(line, "%c,%d,%d,%lf,%lf,%lf,%lf", &type, &r.n, &r.m, &r.g, &r.h, &r.gdot, &r.hdot);
        // A line past the declared degree would write beyond the arrays.
        StoreRecord(*model, std::min(HeldDegree(*model), MAG_MAX_DEGREE), r);
    }
    if (modelCount > 0)
        AssignShdfHeader(models[modelCount - 1], header);
    std::fclose(file);
    // The last model's end year is given to each model read, or 0 when that last one was not
    // allocated.
    const double end =
        modelCount > 0 && models[modelCount - 1] ? models[modelCount - 1]->CoefficientFileEndDate : 0.0;
    // An external degree of 5 declared before a static 12 sizes the arrays for 5 while the header
    // sets nMax to 12; this brings nMax back to 5.
    for (int i = 0; i < modelCount; ++i) {
        if (models[i]) {
            models[i]->CoefficientFileEndDate = end;
            // The degrees the arrays really hold.
            models[i]->nMax = std::min(models[i]->nMax, HeldDegree(*models[i]));
            models[i]->nMaxSecVar = std::min(models[i]->nMaxSecVar, models[i]->nMax);
        }
    }
    return modelCount;
}

// The classic layout writes slot 0 alone, and only on success; the SHDF layout sets all slots to
// null first, and again on failure.
bool MAG_LoadModelFile(const char* path, MAGtype_MagneticModel** models, int count)
{
    if (!path || !models || count < 1)
        return false;
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char line[kLineLength] = {};
    if (!ReadLine(file, line, kLineLength)) {
        std::fclose(file);
        return false;
    }
    if (line[0] == '%') {
        std::fclose(file);
        for (int i = 0; i < count; ++i)
            models[i] = nullptr;
        const int read = MAG_ReadModelsSHDF(path, models, count);
        if (read > 0 && read <= count && models[0] != nullptr)
            return true;
        for (int i = 0; i < count; ++i) {
            MAG_FreeModelMemory(models[i]);
            models[i] = nullptr;
        }
        return false;
    }
    long degree = 0;
    while (ReadLine(file, line, kLineLength)) {
        long value = 0;
        // A closing line of nines ends the scan by its size or, when it overflows long, by not
        // counting as an integer.
        if (!LeadingInteger(line, value) || value >= 99999)
            break;
        if (value >= 1 && value > degree)
            degree = value;
    }
    std::fclose(file);
    // Degrees beyond the cap would overflow the index n(n+1)/2 + m.
    if (degree > MAG_MAX_DEGREE) {
        std::printf("\nError: the coefficient file declares degree %ld, beyond %d\n", degree, MAG_MAX_DEGREE);
        return false;
    }
    MAGtype_MagneticModel* model = MAG_AllocateModelMemory(int(degree));
    if (!model)
        return false;
    // Has to precede the reading, which drops records above nMax.
    model->nMax = int(degree);
    model->nMaxSecVar = int(degree);
    if (!MAG_ReadModelCoefficients(path, model)) {
        MAG_FreeModelMemory(model);
        return false;
    }
    // No end year is read from this layout, so the model is given five years: epoch 2020.0 ends at
    // 2025.0.
    model->CoefficientFileEndDate = model->epoch + 5.0;
    models[0] = model;
    return true;
}
