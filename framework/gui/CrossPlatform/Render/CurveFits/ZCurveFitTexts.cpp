/*
 * Answers questions about a curve-fit display type from fixed tables and switches, with no state
 * kept between calls. One table indexed by the type code gives name, equation, model and term
 * count, and a code outside it gets the row for no fit. Types 3 and 14 choose their equation by
 * term count instead. Descriptions and default values come from two separate switches that must
 * agree on the order of the parameter vector: descriptions carry indices into it, defaults fill it
 * by position.
 */
#include "Render/CurveFits/ZCurveFitTexts.h"

#include <iterator>

namespace {

// One display type. Types can share a model and differ in term count, locks or texts: 0, 1, 2, 3,
// 18 and 21 all use model 0.
struct TypeRow
{
    const char* name; // null: the type sets no name
    const char* equation;
    int model;
    int terms; // ZCurveFitTexts::ModelsTermCount: the model's own
};

constexpr int kModels = ZCurveFitTexts::ModelsTermCount;
constexpr int kNone = ZCurveFitTexts::NoModel;

// Indexed by display type. Types 3, 14 and 16 take their equation elsewhere.
const TypeRow kTypes[] = {
    {"Proportional", "A%1", 0, 2},
    {"Linear", "m%1 + b", 0, 2},
    {"Quadratic", "A*%1^2 + B*%1 + C", 0, 3},
    {"Polynomial", "", 0, 5},
    {"Power", "(A * (%1-C)^n ) + b", 1, kModels},
    {"Inverse", "a/(%1-C) + b", 2, kModels},
    {"Inverse Square", "a/(%1-C)^2 + b", 3, kModels},
    {nullptr, "", 4, kModels},
    {"Natural Exponential", "(A * e^(-C(%1-D)) )+ B", 7, kModels},
    {"Natural Logarithm", "A * ln(B*(%1-C) ) + D", 11, kModels},
    {"Base 10 Exponential", "A*(10^(B*(%1-C)) + D", 6, kModels},
    {"Base 10 Logarithm", "A * log(B*(%1-C) ) + D", 10, kModels},
    {"Inverse Exponential", "A * ( 1-(e^(-C*(%1-D))) ) + B", 8, kModels},
    {"Sine", "A * sin(B*%1 - C) + D", 12, 1},
    {"Sine Series", "", 12, 2},
    {"Gaussian", "A + B*e^( -(%1-C)^2 / (2*D)^2 )", 13, kModels},
    {"UserDefined ", "", 16, 1},
    {nullptr, "", kNone, kModels},
    {"Cubic", "A + B*%1 + C*%1^2 + D*%1^3", 0, 4},
    {"Normalized Gaussian", "A + B*e^( -(%1-C)^2 / (2*D)^2 )", 14, kModels},
    {"Damped", "A * sin(B*%1 - C) + D", 15, kModels},
    {"Weighted Linear", "m%1 + b", 0, 2},
    {"Cosine Squared", "A * (cos(B*%1 + C))^2 + D", 17, kModels},
    // The shift of this inverse is locked at 0, so it is not written.
    {"Inverse", "a/(%1) + b", 2, kModels},
    {"Inverse Square", "a/%1^2 + b", 3, kModels},
};

// Never returns null, so callers use the row unchecked. The table has rows 0 to 24; type 25 or -1
// gets row 17, which has no name, an empty equation and no model.
const TypeRow* Row(int type)
{
    if (type < 0 || type >= int(std::size(kTypes)))
        return &kTypes[ZCurveFitTexts::NoFitType];
    return &kTypes[type];
}

struct DescriptionRow
{
    const char* abbreviation; // null: the x0 abbreviation of the equation symbol
    const char* name;
    int index;
};

// Keeps the rows in the order listed, while each entry carries its own parameter index. With the
// symbol t, a row without an abbreviation gets tNaught.
QVector<CurveFitParameterDescription> Describe(std::initializer_list<DescriptionRow> rows,
                                               const QString& symbol)
{
    QVector<CurveFitParameterDescription> out;
    for (const DescriptionRow& row : rows) {
        CurveFitParameterDescription d;
        d.abbreviation =
            row.abbreviation ? QString::fromLatin1(row.abbreviation) : QStringLiteral("%1Naught").arg(symbol);
        d.name = QString::fromLatin1(row.name);
        d.parameterIndex = row.index;
        out.append(d);
    }
    return out;
}

// The first `need` default values of a type and the one parameter it locks.
struct DefaultRow
{
    // At most 5, the size of values; type 20 uses all five.
    int need;
    double values[5];
    // Must be below need, because only need is compared with the vector's size before this index
    // is written.
    int locked; // -1: none
};

const char* const kStatusTexts[] = {
    "SUCCESS_CONVERGENCE",
    "SUCCESS_SUM_SQUARES_SMALL",
    "SUCCESS_ERROR_SMALL",
    "SUCCESS_SUM_AND_ERROR_SMALL",
    "FAIL_ORTHO",
    "FAIL_MAX_ITERATONS",
    "FAIL_SUM_SQUARES_UNDERFLOW",
    "FAIL_ERROR_UNDERFLOW",
    "FAIL_ORTHO_UNDERFLOW",
    "FAIL_MEMORY",
    "INVALID_INPUT",
    "ERROR_USER",
    "IN_PROGRESS",
};

} // namespace

bool ZCurveFitTexts::GetName(int type, QString& name)
{
    const TypeRow* row = Row(type);
    // On false the caller's string keeps its old content, so the result has to be checked.
    if (!row->name)
        return false;
    name = QString::fromLatin1(row->name);
    return true;
}

// The letters follow ascending powers, matching the descriptions of type 3: A is the constant term
// and parameter 0, B the factor of %1 and parameter 1.
QString ZCurveFitTexts::GetPolynomialTemplate(int countOfTerms)
{
    switch (countOfTerms) {
    case 1:
        return QStringLiteral("y = A");
    case 2:
        return QStringLiteral("A + B*%1");
    case 3:
        return QStringLiteral("A + B*%1 + C*%1^2");
    case 4:
        return QStringLiteral("A + B*%1 + C*%1^2 + D*%1^3");
    case 5:
        return QStringLiteral("A + B*%1 + C*%1^2 + D*%1^3 + E*%1^4");
    case 6:
        return QStringLiteral("A + B*%1 + C*%1^2 + D*%1^3 + E*%1^4 + F*%1^5");
    case 7:
        return QStringLiteral("A + B*%1 + C*%1^2 + D*%1^3 + E*%1^4 + F*%1^5 + G*%1^6");
    default:
        return QStringLiteral("A + B%1 + C%1^2 + D%1^3");
    }
}

QString ZCurveFitTexts::GetSineSeriesTemplate(int countOfTerms)
{
    switch (countOfTerms) {
    case 1:
        return QStringLiteral("A0*sin(B0*%1 - C0) + D");
    case 2:
        return QStringLiteral("A0*sin(B0*%1 - C0) + A1*sin(B1*%1 - C1) + D");
    case 4:
        return QStringLiteral("A0*sin(B0*%1 - C0) + A1*sin(B1*%1 - C1) + A2*sin(B2*%1 - C2) + "
                              "A3*sin(B3*%1 - C3)+ D");
    // Serves three terms and also counts without a text of their own, such as 0 or 5.
    default:
        return QStringLiteral("A0*sin(B0*%1 - C0) + A1*sin(B1*%1 - C1) + A2*sin(B2*%1 - C2) + D");
    }
}

// The term count matters only to types 3 and 14. The placeholder stays in the text for the caller
// to fill: "m%1 + b" becomes "mt + b" for the symbol t.
QString ZCurveFitTexts::GetEquationTemplate(int type, int countOfTerms)
{
    if (type == 3)
        return GetPolynomialTemplate(countOfTerms);
    if (type == 14)
        return GetSineSeriesTemplate(countOfTerms);
    return QString::fromLatin1(Row(type)->equation);
}

int ZCurveFitTexts::GetModel(int type)
{
    return Row(type)->model;
}

int ZCurveFitTexts::GetFixedTermCount(int type)
{
    return Row(type)->terms;
}

bool ZCurveFitTexts::IsWeighted(int type)
{
    return type == 21;
}

// Types other than 3 and 14 get 1, 1 and 1, which leaves nothing to choose, even where the model
// has more terms: type 2 has its 3 terms from GetFixedTermCount.
void ZCurveFitTexts::GetTermLimits(int type, int& minimum, int& maximum, int& count)
{
    minimum = 1;
    maximum = 1;
    count = 1;
    if (type == 3) {
        maximum = 7;
        count = 4;
    } else if (type == 14) {
        // Four sines take 3 * 4 + 1 = 13 parameters, as many as are described for type 14.
        maximum = 4;
        count = 2;
    }
}

// Decided by the type code alone: a type 3 fit with two terms is a straight line too, but gives
// false.
bool ZCurveFitTexts::IsLinear(int type)
{
    return type == 0 || type == 1 || type == 21;
}

// The order of the rows is not the order of the parameter vector. For type 1 the slope is listed
// first but is parameter 1, since model 0 holds its coefficients by ascending power. Types 0, 23
// and 24 have no row for the parameter that ApplyDefaultValues locks at 0.
QVector<CurveFitParameterDescription> ZCurveFitTexts::GetParameterDescriptions(int type, const QString& s)
{
    switch (type) {
    case 0:
        return Describe({{"A", "Proportional A", 1}}, s);
    case 1:
    case 21:
        return Describe({{"m", "Slope", 1}, {"b", "Y Intercept", 0}}, s);
    // The letters run down from the highest power, so A is parameter 2; in types 3 and 18 A is the
    // constant term, parameter 0.
    case 2:
        return Describe({{"A", "Quadratic A", 2}, {"B", "Quadratic B", 1}, {"C", "Quadratic C", 0}}, s);
    case 3:
        return Describe({{"A", "Polynomial A", 0},
                         {"B", "Polynomial B", 1},
                         {"C", "Polynomial C", 2},
                         {"D", "Polynomial D", 3},
                         {"E", "Polynomial E", 4},
                         {"F", "Polynomial F", 5},
                         {"G", "Polynomial G", 6},
                         {"H", "Polynomial H", 7}},
                        s);
    case 18:
        return Describe({{"A", "Polynomial A", 0},
                         {"B", "Polynomial B", 1},
                         {"C", "Polynomial C", 2},
                         {"D", "Polynomial D", 3}},
                        s);
    // Listed as A, shift, B, n but stored as B, A, shift, n.
    case 4:
        return Describe(
            {{"A", "Power A", 1}, {nullptr, "Power XNaught", 2}, {"B", "Power B", 0}, {"n", "Power n", 3}},
            s);
    case 5:
        return Describe({{"A", "Inverse A", 1}, {nullptr, "Inverse XNaught", 2}, {"B", "Inverse B", 0}}, s);
    case 6:
        return Describe({{"A", "Inverse Square A", 1},
                         {nullptr, "Inverse Square XNaught", 2},
                         {"B", "Inverse Square B", 0}},
                        s);
    case 7:
        return Describe({{"A", "Inverse Nth A", 1},
                         {nullptr, "Inverse Nth XNaught", 2},
                         {"B", "Inverse Nth B", 0},
                         {"n", "Power n", 3}},
                        s);
    case 8:
        return Describe({{"A", "Natural Exponent A", 1},
                         {"B", "Natural Exponent B", 2},
                         {"YNaught", "Natural Exponent YNaught", 0}},
                        s);
    case 9:
        return Describe({{"A", "Natural Logarithm A", 0},
                         {"B", "Natural Logarithm B", 1},
                         {nullptr, "Natural Logarithm XNaught", 2},
                         {"C", "Natural Logarithm C", 3}},
                        s);
    case 10:
        return Describe({{"A", "Base 10 Exponential A", 1},
                         {"B", "Base 10 Exponential B", 2},
                         {"C", "Base 10 Exponential C", 0}},
                        s);
    case 11:
        return Describe({{"A", "Base 10 Logarithm A", 0},
                         {"B", "Base 10 Logarithm B", 1},
                         {nullptr, "Base 10 Logarithm XNaught", 2},
                         {"C", "Base 10 Logarithm C", 3}},
                        s);
    case 12:
        return Describe({{"A", "Inverse Exponential A", 1},
                         {"B", "Inverse Exponential B", 2},
                         {nullptr, "Inverse Exponential XNaught", 3},
                         {"C", "Inverse Exponential C", 0}},
                        s);
    case 13:
        return Describe(
            {{"A", "Sine A", 1}, {"Omega", "Sine Omega", 2}, {"Phi", "Sine Phi", 3}, {"D", "Sine D", 0}}, s);
    // Parameter 0 is the common offset, followed by three per sine: the second sine has 4, 5 and
    // 6. ApplyDefaultValues relies on the same layout.
    case 14:
        return Describe({{"B", "Sine B", 0},
                         {"A1", "Sine A1", 1},
                         {"Omega1", "Sine Omega1", 2},
                         {"Phi1", "Sine Phi1", 3},
                         {"A2", "Sine A2", 4},
                         {"Omega2", "Sine Omega2", 5},
                         {"Phi2", "Sine Phi2", 6},
                         {"A3", "Sine A3", 7},
                         {"Omega3", "Sine Omega3", 8},
                         {"Phi3", "Sine Phi3", 9},
                         {"A4", "Sine A4", 10},
                         {"Omega4", "Sine Omega4", 11},
                         {"Phi4", "Sine Phi4", 12}},
                        s);
    case 15:
        return Describe({{"A", "Gaussian A", 0},
                         {nullptr, "Gaussian XNaught", 1},
                         {"B", "Gaussian B", 2},
                         {"YNaught", "Gaussian YNaught", 3}},
                        s);
    case 19:
        return Describe({{nullptr, "Normalize Gaussian XNaught", 0},
                         {"YNaught", "Normalize Gaussian YNaught", 1},
                         {"Sigma", "Normalize Gaussian Sigma", 2}},
                        s);
    case 20:
        return Describe({{"A", "Damped Sine A", 0},
                         {"B", "Damped Sine B", 1},
                         {"Omega", "Damped Sine Omega", 2},
                         {"Phi", "Damped Sine Phi", 3},
                         {"C", "Damped Sine C", 4}},
                        s);
    case 22:
        return Describe({{"A", "Cosine Squared A", 1},
                         {"Omega", "Cosine Squared Omega", 2},
                         {"Phi", "Cosine Squared Phi", 3},
                         {"C", "Cosine Squared C", 0}},
                        s);
    case 23:
        return Describe({{"A", "Inverse A", 1}, {"B", "Inverse B", 0}}, s);
    case 24:
        return Describe({{"A", "Inverse Square A", 1}, {"B", "Inverse Square B", 0}}, s);
    default:
        return {};
    }
}

// Works by position and is all or nothing. Type 4 needs 4 entries, so a vector of 3 stays as it
// is, and a vector of 6 keeps its last two. Types 3, 16, 17, 18 and codes outside the table change
// nothing.
void ZCurveFitTexts::ApplyDefaultValues(int type, int countOfTerms,
                                        QVector<ZData::CurveFit::Params>& defaults)
{
    if (type == 14) {
        // Two sines need 7 entries. The negative test matters: a count of -1 would ask for -2
        // entries, pass with an empty vector and then write entry 0 out of range.
        if (countOfTerms < 0 || defaults.size() < 3 * countOfTerms + 1)
            return;
        defaults[0].value = 0.0;
        // Each sine starts with amplitude 1, omega 1 and phase 0: for k = 1, entries 4, 5 and 6
        // become 1, 1 and 0. No lock is changed.
        for (int k = 0; k < countOfTerms; ++k) {
            defaults[3 * k + 1].value = 1.0;
            defaults[3 * k + 2].value = 1.0;
            defaults[3 * k + 3].value = 0.0;
        }
        return;
    }
    DefaultRow row{0, {}, -1};
    // Each row lists exactly `need` values.
    switch (type) {
    case 0:
        row = {2, {0, 1}, 0};
        break;
    case 1:
    case 21:
        row = {2, {0, 1}, -1};
        break;
    // Type 2 starts as the square of x; for type 19 the same numbers mean XNaught 0, YNaught 0 and
    // Sigma 1.
    case 2:
    case 19:
        row = {3, {0, 0, 1}, -1};
        break;
    case 4:
        row = {4, {0, 0, 0, 3}, -1};
        break;
    // The shift starts at -0.1 and is not locked here, whereas types 23 and 24 lock it at 0.
    case 5:
    case 6:
        row = {3, {0, 1, -0.1}, -1};
        break;
    case 7:
        row = {4, {0, 1, 0, 3}, 2};
        break;
    case 8:
        row = {3, {0, 1, 0.1}, -1};
        break;
    // In the equation A*ln(B) is already a constant, so a free offset would repeat what B can do;
    // parameter 3 is locked at 0. The same holds for type 11.
    case 9:
        row = {4, {1, 1, 0, 0}, 3};
        break;
    case 10:
        row = {3, {0, 1, 1}, -1};
        break;
    case 11:
        row = {4, {0, 0.1, 0, 0}, 3};
        break;
    // Shifting x only scales the exponential by a constant, which A and B can make up for, so
    // locking the shift, parameter 3, at 0 loses no curve.
    case 12:
        row = {4, {0, 0, 0.1, 0}, 3};
        break;
    case 13:
    case 22:
        row = {4, {0, 1, 1, 0}, -1};
        break;
    case 15:
        row = {4, {1, 1, 1, 0}, -1};
        break;
    case 20:
        row = {5, {0, 1, 1, 0, 0}, -1};
        break;
    case 23:
    case 24:
        row = {3, {0, 1, 0}, 2};
        break;
    default:
        return;
    }
    if (defaults.size() < row.need)
        return;
    for (int k = 0; k < row.need; ++k)
        defaults[k].value = row.values[k];
    // Only sets a lock; locks already present on other entries stay.
    if (row.locked >= 0)
        defaults[row.locked].locked = true;
}

// Fills in the texts only; value and valid keep their defaults, 0 and false.
QVector<CurveFitResult> ZCurveFitTexts::GetResultDescriptions(int type)
{
    const auto make = [](const char* name, const char* abbreviation) {
        CurveFitResult r;
        r.name = QString::fromLatin1(name);
        r.abbreviation = QString::fromLatin1(abbreviation);
        return r;
    };
    if (GetModel(type) == NoModel)
        return {};
    QVector<CurveFitResult> results;
    // ZCurveFitValueTexts::ResultValue recognises the abbreviation "r" to pick the regression
    // format, so both places must change together. Type 0 gets no such row although it is a
    // straight line.
    if (type == 1 || type == 21)
        results.append(make("Regression", "r"));
    results.append(make("Mean Squared Error", "MSE"));
    results.append(make("Root Mean Squared Error", "Root MSE"));
    return results;
}

// The table is indexed by the status code and covers 0 to 12, so its order must not change: 12
// gives IN_PROGRESS, 13 gives UNDEFINED and -1 gives USER_CANCELED.
QString ZCurveFitTexts::GetFitStatusText(int status)
{
    if (status < 0)
        return QStringLiteral("USER_CANCELED");
    if (status >= int(std::size(kStatusTexts)))
        return QStringLiteral("UNDEFINED");
    return QString::fromLatin1(kStatusTexts[status]);
}

QString ZCurveFitTexts::InvalidParameterText()
{
    return QStringLiteral("Invalid Parameter Index");
}
