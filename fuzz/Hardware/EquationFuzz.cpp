// Parses arbitrary text as a datasheet equation, builds its operations and
// evaluates them over a few steps of inputs that include values that are no
// numbers. Checks what the parser promises: no crash, a root exactly when the
// parse succeeds, a tree no taller than its cap, and operations built only
// from a tree.
#include "Hardware/Macros/Equation/EquationParser.h"
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

int Height(const EquationParserNode* node)
{
    // Iterative: the fuzzer must not rely on the recursion it is checking.
    int tallest = 0;
    std::vector<std::pair<const EquationParserNode*, int>> pending{{node, 1}};
    while (!pending.empty()) {
        const auto [current, level] = pending.back();
        pending.pop_back();
        tallest = std::max(tallest, level);
        for (const EquationParserNode* child : current->children)
            pending.emplace_back(child, level + 1);
    }
    return tallest;
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler(Quiet);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    EquationParser parser;
    const bool parsed = parser.Parse(text);
    if (parsed != (parser.GetRoot() != nullptr))
        std::abort();
    if (parsed && Height(parser.GetRoot()) > EquationParser::kMaxTreeHeight)
        std::abort();

    NorvaMacroCalc calc;
    const bool built = calc.BuildFromEquation(text);
    if (built && !parsed)
        std::abort();
    std::vector<NorvaMeasurementMacro> inputs(3);
    if (!calc.ResolveInputs([&inputs](int id) { return id >= 0 && id < 3 ? &inputs[size_t(id)] : nullptr; }))
        return 0;
    calc.Reset();
    const double values[] = {
        1.0,  -2.5, 0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        1e308};
    MacroDecodeContext context;
    context.equationPeriod = 0.01;
    for (int step = 0; step < 12; ++step) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            inputs[i].SetHasValue((step + int(i)) % 4 != 0);
            inputs[i].SetX(step * 0.01);
            inputs[i].SetY(values[(size_t(step) + i) % 6]);
        }
        double x = step * 0.01;
        double y = 0.0;
        calc.Evaluate(x, y, context);
    }
    return 0;
}
