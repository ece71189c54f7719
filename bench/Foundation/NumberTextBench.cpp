// Number formatting and parsing beside the standard conversions they are
// measured against: std::to_chars and QString::number for formatting,
// std::from_chars for parsing.
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Numbers/ZNumberText.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Eight fixed numbers are formatted and parsed in turn, by the project's functions and by the
// standard or Qt conversions. Each loop picks its input with i++ & 7, so every table here must
// keep exactly eight entries. Input texts are built before the timed loops, which leaves only the
// conversion in the measured time.
const std::vector<double>& Values()
{
    static const std::vector<double> values = {123.456, -0.0123, 98765.4321, 1.5,
                                               0.5,     -42.0,   3.14159,    2718.28};
    return values;
}

// The numbers of Values() as text, in the same order.
const char* const kDecimalTexts[] = {"123.456", "-0.0123", "98765.4321", "1.5",
                                     "0.5",     "-42",     "3.14159",    "2718.28"};

// Formatting ----------------------------------------------------------------

void BM_FormatterFixed(benchmark::State& state)
{
    ZNumberFormatter formatter;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.FormatValue(Values()[i++ & 7]));
    }
}
BENCHMARK(BM_FormatterFixed);

void BM_FormatterScientific(benchmark::State& state)
{
    ZNumberFormatter formatter;
    // Set once before the loop, so the change of mode is not timed.
    formatter.SetOutputFormatMode(ZNumberFormatter::Scientific);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.FormatValue(Values()[i++ & 7]));
    }
}
BENCHMARK(BM_FormatterScientific);

void BM_FormatterCachedText(benchmark::State& state)
{
    ZNumberFormatter formatter;
    // Asks for the text once before timing, so that each timed call repeats the value just
    // requested.
    formatter.GetText(123.456);
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.GetText(123.456));
    }
}
BENCHMARK(BM_FormatterCachedText);

// Every construction refreshes the shared language texts.
void BM_FormatterConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        ZNumberFormatter formatter;
        benchmark::DoNotOptimize(formatter);
    }
}
BENCHMARK(BM_FormatterConstruction);

void BM_ToCharsFixed(benchmark::State& state)
{
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        // Two decimals, so 123.456 gives "123.46". The longest result here is 8 characters, far
        // below the 64 of the buffer.
        auto result =
            std::to_chars(buffer, buffer + sizeof buffer, Values()[i++ & 7], std::chars_format::fixed, 2);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToCharsFixed);

// Adds the creation of a QString to the plain to_chars case, for a fair comparison with functions
// that return one.
void BM_ToCharsFixedToQString(benchmark::State& state)
{
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        auto result =
            std::to_chars(buffer, buffer + sizeof buffer, Values()[i++ & 7], std::chars_format::fixed, 2);
        // to_chars writes no terminating zero, so the length comes from the end pointer.
        benchmark::DoNotOptimize(QString::fromLatin1(buffer, int(result.ptr - buffer)));
    }
}
BENCHMARK(BM_ToCharsFixedToQString);

void BM_QStringNumberFixed(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QString::number(Values()[i++ & 7], 'f', 2));
    }
}
BENCHMARK(BM_QStringNumberFixed);

// With 'e' and 2 decimals 123.456 becomes "1.23e+02".
void BM_QStringNumberScientific(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QString::number(Values()[i++ & 7], 'e', 2));
    }
}
BENCHMARK(BM_QStringNumberScientific);

// Parsing ---------------------------------------------------------------------

void BM_ParseNumberDecimal(benchmark::State& state)
{
    // Converted to QString up front, because ParseNumber is given QString input and the conversion
    // should not count.
    std::vector<QString> texts;
    for (const char* text : kDecimalTexts)
        texts.push_back(QString::fromLatin1(text));
    const QString point = QStringLiteral(".");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseNumber(texts[i++ & 7], point).value);
    }
}
BENCHMARK(BM_ParseNumberDecimal);

void BM_FromCharsDecimal(benchmark::State& state)
{
    // from_chars needs an end pointer; the lengths are taken here to keep strlen out of the loop.
    size_t lengths[8];
    for (int k = 0; k < 8; ++k)
        lengths[k] = std::strlen(kDecimalTexts[k]);
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & 7;
        double value = 0.0;
        std::from_chars(kDecimalTexts[k], kDecimalTexts[k] + lengths[k], value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FromCharsDecimal);

// The same eight numbers in each notation ParseNumber reads; std::from_chars
// reads the exponent-letter texts as the reference of every form.
struct ScientificNumber
{
    // Kept as text so that each notation gets exactly these digits, with no formatting step in
    // between.
    const char* mantissa;
    int exponent;
};
// Covers negative mantissas and negative, zero and three-digit exponents; 1.1e300 is still within
// the range of a double.
const ScientificNumber kScientific[] = {{"-1.2345", -12}, {"6.02214", 23}, {"1.5", 3},      {"9.81", 0},
                                        {"2.5", -3},      {"-7.0", 5},     {"3.14159", -7}, {"1.1", 300}};

// The numeric values serve as benchmark arguments and are cast back to Form in
// BM_ParseNumberScientific.
enum class Form
{
    ExponentLetter,
    Star,
    Times,
    Superscript
};

// Writes every number of kScientific in the given notation. {"6.02214", 23} becomes "6.02214E23",
// "6.02214*10^23" or "6.02214x10^23"; the last form replaces "^23" with superscript characters.
std::vector<QString> ScientificTexts(Form form)
{
    std::vector<QString> texts;
    for (const ScientificNumber& number : kScientific) {
        const QString mantissa = QString::fromLatin1(number.mantissa);
        const QString exponent = QString::number(number.exponent);
        switch (form) {
        case Form::ExponentLetter:
            texts.push_back(mantissa + "E" + exponent);
            break;
        case Form::Star:
            texts.push_back(mantissa + "*10^" + exponent);
            break;
        case Form::Times:
            texts.push_back(mantissa + "x10^" + exponent);
            break;
        case Form::Superscript:
            // The "x10" is added here, so the function has to supply the exponent alone.
            texts.push_back(mantissa + "x10" + FormatSuperscriptExponent(number.exponent));
            break;
        }
    }
    return texts;
}

void BM_ParseNumberScientific(benchmark::State& state)
{
    // The form is chosen by the argument, and its texts are built once for each call of the
    // benchmark function.
    const std::vector<QString> texts = ScientificTexts(Form(state.range(0)));
    const QString point = QStringLiteral(".");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseNumber(texts[i++ & 7], point).value);
    }
}
// One run for each form, shown in the results as form:0 to form:3 in the order of the enum.
BENCHMARK(BM_ParseNumberScientific)
    ->ArgName("form")
    ->Arg(int(Form::ExponentLetter))
    ->Arg(int(Form::Star))
    ->Arg(int(Form::Times))
    ->Arg(int(Form::Superscript));

void BM_FromCharsExponent(benchmark::State& state)
{
    std::vector<std::string> texts;
    // Builds texts such as "-1.2345e-12"; from_chars accepts the exponent in its default format.
    for (const ScientificNumber& number : kScientific)
        texts.push_back(std::string(number.mantissa) + "e" + std::to_string(number.exponent));
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ & 7];
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FromCharsExponent);

} // namespace
