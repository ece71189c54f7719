// Drives a two-dimensional renderer from a script: a scripted bundle's values
// (real, NaN, infinite, empty, imaginary, flagged, selected, excluded), the
// renderer's appearance, then a stream of operations (paints into a small
// image, restarts, appended data, data notices, steps, short reads, axis
// ranges and sizes, the bundle or an axis deleted). No crash, no undefined
// behaviour, and the drawing state stays consistent.
#include "DataStore/Contracts/ZBundleDataChangedEventArgs.h"
#include "DataStore/Values/ZDataValue.h"
#include "Plot/ZLinearAxis.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/FakeRendererDataBundle.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

using FuzzSupport::Check;

void EnsureApplication()
{
    FuzzSupport::EnsureOffscreenApplication("RendererPaintFuzz");
}

// Reads the script's bytes; past the end it answers 0.
class Script
{
public:
    // Keeps the pointer without copying, so the input must outlive the script.
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_position >= m_size; }
    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    // The cast through int16_t makes the result signed, -32768 to 32767. Past the end both bytes
    // are 0, and so is the result.
    int Short() { return int(int16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8)); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Kind and number are both read before the switch, so a value takes three bytes whatever its kind,
// and changing one kind does not shift the rest of the script. The number runs from -2048 to just
// under 2048 in sixteenths. Kinds 8 and 9 give a plain number; a kind byte of 16 gives 16 % 10 =
// 6, a selected one.
ZDataValue MakeValue(Script& script)
{
    const uint8_t kind = script.Byte();
    const double number = script.Short() / 16.0;
    switch (kind % 10) {
    case 0:
        return ZDataValue(std::numeric_limits<double>::quiet_NaN());
    case 1:
        return ZDataValue(std::numeric_limits<double>::infinity());
    case 2:
        return ZDataValue(-std::numeric_limits<double>::infinity());
    case 3:
        return ZDataValue();
    case 4:
        return ZDataValue::MakeImaginary(number);
    case 5:
        return ZDataValue(0x10000000u | 0x10000u, number);
    case 6:
        return ZDataValue(ZDataValue::SelectedBit, number);
    case 7:
        return ZDataValue(ZDataValue::ExcludedBit, number);
    default:
        return ZDataValue(number);
    }
}

// Picks a step by remainder, so each byte is valid: 11 gives 11 % 8 = 3, a step of 0.5. Zero,
// negative, NaN, infinite and extreme steps are all within reach.
double MakeStep(uint8_t choice)
{
    const double steps[] = {0.0,    -1.0, std::numeric_limits<double>::quiet_NaN(),
                            0.5,    1.0,  std::numeric_limits<double>::infinity(),
                            1e-300, 1e300};
    return steps[choice % 8];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();
    Script script(data, size);

    auto bundle = std::make_unique<FakeRendererDataBundle>();
    // At most 255 starting points of six bytes each. If the script ends early, the remaining
    // points read kind 0 and become NaN, and no step runs.
    const int count = script.Byte();
    for (int i = 0; i < count; ++i) {
        bundle->xs.append(MakeValue(script));
        bundle->ys.append(MakeValue(script));
    }
    auto x = std::make_unique<ZLinearAxis>(nullptr, nullptr, nullptr, true, false);
    auto y = std::make_unique<ZLinearAxis>(nullptr, nullptr, nullptr, false, false);
    x->resize(64, 10);
    y->resize(10, 48);
    x->SetUnitRange(0, 10);
    y->SetUnitRange(-10, 10);

    FakeMonotonicClock clock;
    // The renderer gets raw pointers; the bundle and the axes stay owned here, which lets a step
    // delete one under it.
    auto renderer =
        std::make_unique<ZTwoDimensionDataRender>(nullptr, bundle.get(), nullptr, x.get(), y.get(), nullptr);
    renderer->SetClock(&clock);
    renderer->resize(64, 48);
    // The low three bits choose the line style, the next two the point appearance and the top
    // three are switches: 0x2D gives style 5, appearance 1 and data points shown.
    const uint8_t look = script.Byte();
    const uint8_t more = script.Byte();
    renderer->connectingLineStyle = look % 8;
    renderer->dataPointAppearance = (look >> 3) % 4;
    renderer->showDataPoints = look & 0x20;
    renderer->showAreaUnderCurve = look & 0x40;
    renderer->showDataSymbol = look & 0x80;
    renderer->fillDescenderOrRectangle = more & 1;
    renderer->active = more & 2;
    renderer->colorChoiceStrategy = (more >> 2) % 3;
    renderer->useBlackForConnectingLine = more & 0x10;
    renderer->useSolidLine = more & 0x20;
    // The top two bits serve twice: 0xC0 gives line style 9 and also shows the uncertainty of both
    // inputs.
    renderer->lineStyle = (more >> 6) * 3;
    bundle->showUncertainty[0] = more & 0x40;
    bundle->showUncertainty[1] = more & 0x80;
    // Signed, so negative uncertainties are tried too.
    bundle->uncertainty[1][0] = script.Short() / 8.0;
    bundle->uncertainty[1][1] = script.Short() / 8.0;

    QImage image(64, 48, QImage::Format_ARGB32);
    // The cap of 64 steps bounds the time one input can take.
    for (int steps = 0; steps < 64 && !script.AtEnd(); ++steps) {
        const uint8_t op = script.Byte();
        const uint8_t argument = script.Byte();
        switch (op % 14) {
        case 0: {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer->paint(&painter, nullptr, nullptr);
            break;
        }
        case 1:
            renderer->StartIncrementalDrawing();
            break;
        case 2:
            renderer->Redraw();
            break;
        case 3:
            // The comma keeps both appends under the one condition, so xs and ys grow together.
            // The renderer is told of new data even when the bundle is gone, with an index that
            // need not match the new point.
            if (bundle)
                bundle->xs.append(MakeValue(script)), bundle->ys.append(MakeValue(script));
            renderer->OnDataAppended(argument == 255 ? ZTwoDimensionDataRender::NoIndex : argument);
            break;
        case 4:
            if (bundle)
                bundle->step = MakeStep(argument);
            break;
        case 5:
            if (bundle)
                bundle->constantStep = !bundle->constantStep;
            break;
        case 6:
            // Gives -1 to 3.
            if (bundle)
                bundle->readLimit = argument % 5 - 1;
            break;
        case 7:
            if (bundle) {
                const int reasons[] = {1, 2, 5, 6, 3};
                const uint8_t first = script.Byte();
                const uint8_t last = script.Byte();
                // The range may be reversed or lie past the data, and count is still the starting
                // count, without later appends. The argument supplies two fields: 23 gives 3 and
                // reasons[2], which is 5.
                ZData::ZBundleDataChangedEventArgs notice(first, last == 255 ? 0xFFFFFFFFu : last, count,
                                                          argument % 10, reasons[(argument / 10) % 5], 1,
                                                          false);
                bundle->BundleDataChanged.Raise(*bundle, notice);
            }
            break;
        case 8: {
            // Only y can have been deleted. Both bounds are read before the null test, and low may
            // equal or exceed high.
            ZLinearAxis* axis = argument & 1 ? y.get() : x.get();
            const double low = script.Short() / 4.0;
            const double high = script.Short() / 4.0;
            if (axis)
                axis->SetUnitRange(low, high);
            break;
        }
        case 9:
            // Either side may be 0.
            renderer->resize(argument % 97, script.Byte() % 83);
            break;
        case 10:
            // Later steps go on using the renderer without its bundle, hence the null tests in the
            // other cases.
            bundle.reset();
            break;
        case 11:
            y.reset();
            break;
        case 12:
            if (bundle)
                bundle->receiving = !bundle->receiving;
            break;
        default:
            // The minimum, 1 to 16, is set before the call because the check below compares
            // pointsPerPaint with it in this same step.
            renderer->minPointsPerPaint = 1 + argument % 16;
            renderer->SetDrawingPointCount(argument % 32);
            break;
        }
        // Checked after every step, so a failure points to the operation that broke the state.
        Check(renderer->pointsPerPaint >= renderer->minPointsPerPaint);
        Check(renderer->IsImageEnabled() || renderer->GetOffscreenImage() == nullptr);
    }
    // The renderer goes first, while the clock, the x axis and whatever is left of the bundle and
    // y axis still exist.
    renderer.reset();
    return 0;
}
