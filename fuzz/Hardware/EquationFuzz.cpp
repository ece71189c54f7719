// Parses arbitrary text as a datasheet equation, builds its operations and
// evaluates them over a few steps of inputs that include values that are no
// numbers. Checks what the parser promises: no crash, a root exactly when the
// parse succeeds, a tree no taller than its cap, and operations built only
// from a tree; and that an equation run as a flat program gives, step by
// step, the pair its operation tree gives.
#include "Hardware/Macros/Equation/EquationParser.h"
#include "Hardware/Macros/Equation/NorvaMacroCalc.h"
#include "Hardware/Macros/MacroDecodeContext.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

bool SameBits(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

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
    const auto lookup = [&inputs](int id) { return id >= 0 && id < 3 ? &inputs[size_t(id)] : nullptr; };
    if (!calc.ResolveInputs(lookup))
        return 0;
    calc.Reset();
    // The same equation through its tree, for a compiled one.
    NorvaMacroCalc tree;
    const bool compare = calc.IsCompiled() && tree.BuildFromEquation(text) && tree.ResolveInputs(lookup);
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
        const bool has = calc.Evaluate(x, y, context);
        if (compare) {
            double treeX = step * 0.01;
            double treeY = 1.0;
            if (tree.EvaluateTree(treeX, treeY, context) != has || !SameBits(treeX, x) || !SameBits(treeY, y))
                std::abort();
        }
    }
    return 0;
}
