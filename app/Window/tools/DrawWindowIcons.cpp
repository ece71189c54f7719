// Build-time tool: draws the main window's pictures (toolbar tools, the
// motion sensors of the connection indicator, the window icon and the logo
// under the graph) as PNG files named after the pictures.
//
//     DrawWindowIcons <output folder> <program icon.svg>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cstdio>
#include <functional>

namespace {

// The tool and sensor drawings use a 32 by 32 grid with y growing downwards. Write scales the grid
// to the picture's size, so coordinates here need not change for a larger picture.
const int kSize = 32;
const QColor kInk(0xFF, 0xFF, 0xFF);
// White at alpha 0x60, 96 of 255, so a disabled picture is the same drawing at roughly 38 percent
// opacity.
const QColor kDisabledInk(0xFF, 0xFF, 0xFF, 0x60);
const QColor kWarningFill(0xF2, 0xB1, 0x1B);
const QColor kLostMark(0xE0, 0x3A, 0x2F);

using Drawing = std::function<void(QPainter&, const QColor&)>;

// Like the other drawings with this signature, it takes its colour from the caller, so one
// function gives both the normal and the disabled picture.
void Document(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    // The polygon closes itself; the step from (19, 4) to (25, 10) is the cut corner of the page.
    p.drawPolygon(QPolygonF({{8, 4}, {19, 4}, {25, 10}, {25, 28}, {8, 28}}));
    p.drawLine(QPointF(12, 15), QPointF(21, 15));
    p.drawLine(QPointF(12, 20), QPointF(21, 20));
}

void Trophy(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting at
    // 180 and spanning 180 gives the lower half of the ellipse: the bowl, whose rim is the line at
    // y 12, the ellipse's middle.
    p.drawArc(QRectF(8, 2, 16, 20), 180 * 16, 180 * 16);
    p.drawLine(QPointF(8, 12), QPointF(24, 12));
    p.drawLine(QPointF(16, 22), QPointF(16, 26));
    p.drawLine(QPointF(10, 28), QPointF(22, 28));
    // From 90 degrees over 180 is the left half of a circle; the next arc, from 270, is the right
    // half. They form the two handles.
    p.drawArc(QRectF(3, 9, 7, 7), 90 * 16, 180 * 16);
    p.drawArc(QRectF(22, 9, 7, 7), 270 * 16, 180 * 16);
}

void Journal(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    p.drawRect(QRectF(7, 4, 18, 24));
    p.drawLine(QPointF(11, 4), QPointF(11, 28));
    p.drawRect(QRectF(14, 10, 8, 6));
}

void Info(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.drawLine(QPointF(16, 14), QPointF(16, 23));
    // The brush is set only after the ring is drawn. Set earlier, it would fill the whole circle
    // and hide the letter.
    p.setBrush(ink);
    p.drawEllipse(QPointF(16, 10), 1.2, 1.2);
}

// Ignores the ink: the sign keeps its own colours, and main writes no disabled picture of it.
void Warning(QPainter& p, const QColor&)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kWarningFill);
    p.drawPolygon(QPolygonF({{16, 3}, {30, 28}, {2, 28}}));
    p.setPen(QPen(Qt::black, 2.5));
    p.drawLine(QPointF(16, 11), QPointF(16, 20));
    // A point is drawn as wide as the pen, so the 2.5 pen set above makes it the dot of the
    // exclamation mark.
    p.drawPoint(QPointF(16, 24));
}

// Record: a round button, its stop square while recording.
void Record(QPainter& p, const QColor& fill, bool stop)
{
    // The rim uses kInk whatever the fill, so the plain and the disabled button differ only in
    // their fill.
    p.setPen(QPen(kInk, 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    if (stop) {
        // Without this the square would get the rim's 2 wide outline and grow beyond its 10 by 10.
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(11, 11, 10, 10));
    }
}

void NewUser(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    p.drawEllipse(QRectF(7, 4, 10, 10));
    // The upper half of an ellipse centred at y 26: shoulders that rise to y 16, just below the
    // head.
    p.drawArc(QRectF(3, 16, 18, 20), 0, 180 * 16);
    p.drawLine(QPointF(25, 6), QPointF(25, 16));
    p.drawLine(QPointF(20, 11), QPointF(30, 11));
}

// The profile picker: a target curve over its axes.
void PickProfile(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(5, 4), QPointF(5, 27));
    p.drawLine(QPointF(5, 27), QPointF(29, 27));
    // A polyline stays open; a polygon would join the curve's end back to its start.
    p.drawPolyline(QPolygonF({{7, 22}, {13, 10}, {19, 18}, {27, 7}}));
}

void Snapshot(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
    p.drawRect(QRectF(10, 5, 8, 4));
    // This form of drawEllipse takes a centre and two radii, so the lens spans 11 to 21 across and
    // 13 to 23 down.
    p.drawEllipse(QPointF(16, 18), 5, 5);
}

// Share: an arrow leaving a tray.
void Share(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 2));
    // Left open at the top, where the arrow comes out.
    p.drawPolyline(QPolygonF({{5, 16}, {5, 28}, {27, 28}, {27, 16}}));
    p.drawLine(QPointF(16, 21), QPointF(16, 4));
    p.drawPolyline(QPolygonF({{10, 10}, {16, 4}, {22, 10}}));
}

// A motion sensor of a kind: a box with its emitter, with waves when connected.
void Sensor(QPainter& p, const QColor& ink, int kind, bool connected)
{
    p.setPen(QPen(ink, 2));
    // The kinds follow the order of the sensors table in main. Kind 0 gets the plain box with its
    // emitter and no extra mark.
    if (kind == 1) { // the cart of the roller kit
        p.drawRect(QRectF(4, 12, 18, 9));
        p.drawEllipse(QPointF(8, 24), 3, 3);
        p.drawEllipse(QPointF(18, 24), 3, 3);
    } else {
        p.drawRect(QRectF(4, 10, 14, 14));
        p.drawEllipse(QPointF(11, 17), 3, 3);
        if (kind == 2) // classic: its cable
            p.drawLine(QPointF(11, 24), QPointF(11, 30));
        if (kind == 3) // wireless: the radio mark
            p.drawLine(QPointF(6, 10), QPointF(6, 4));
    }
    if (connected) {
        // From -60 degrees over 120 to +60: arcs that bulge to the right, away from the box. Both
        // are centred at y 17, level with the middle of the box.
        p.drawArc(QRectF(16, 9, 8, 16), -60 * 16, 120 * 16);
        p.drawArc(QRectF(18, 5, 12, 24), -60 * 16, 120 * 16);
    } else {
        // A red cross takes the place of the waves and keeps its colour whatever ink is given.
        p.setPen(QPen(kLostMark, 3));
        p.drawLine(QPointF(21, 9), QPointF(29, 17));
        p.drawLine(QPointF(29, 9), QPointF(21, 17));
    }
}

// Draws one picture and saves it as a PNG in the folder. It returns false after naming the path on
// stderr, and leaves it to main to go on with the rest.
bool Write(const QString& folder, const QString& name, const Drawing& draw, const QColor& ink,
           int size = kSize)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // At the default size the factor is 1; a size of 64 would double each coordinate and pen
        // width. The division is done in double, as integers would cut 48 / 32 to 1.
        painter.scale(size / double(kSize), size / double(kSize));
        draw(painter, ink);
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "DrawWindowIcons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for wrong arguments and 1 if the SVG cannot be read or a picture cannot be written, so
// a build step can stop on it.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: DrawWindowIcons <output folder> <program icon.svg>\n");
        return 2;
    }
    // The logo's text needs the fonts.
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Collected with &=, which does not short-circuit: after one failure the remaining pictures
    // are still drawn and each failing path is reported.
    bool ok = true;
    // Tools with their disabled pictures.
    const std::pair<const char*, Drawing> tools[] = {
        {"AppDocument", Document}, {"HighScores", Trophy}, {"AppShowJournal", Journal},
        {"AppAbout", Info},        {"NewUser", NewUser},   {"PickProfile", PickProfile},
        {"AppSnapshot", Snapshot}, {"AppShare", Share}};
    for (const auto& tool : tools) {
        ok &= Write(folder, QString::fromLatin1(tool.first), tool.second, kInk);
        ok &= Write(folder, QString::fromLatin1(tool.first) + QStringLiteral("_Disabled"), tool.second,
                    kDisabledInk);
    }
    ok &= Write(folder, QStringLiteral("AppWarning"), Warning, kInk);
    // Record takes a fill and a stop flag instead of an ink, so a lambda fits it to Drawing and
    // the ink passed along is ignored.
    ok &= Write(
        folder, QStringLiteral("AppRecord"), [](QPainter& p, const QColor&) { Record(p, kLostMark, false); },
        kInk);
    ok &= Write(
        folder, QStringLiteral("AppRecordStop"),
        [](QPainter& p, const QColor&) { Record(p, kLostMark, true); }, kInk);
    ok &= Write(
        folder, QStringLiteral("AppRecordDisabled"),
        [](QPainter& p, const QColor&) { Record(p, kDisabledInk, false); }, kInk);
    const std::pair<const char*, const char*> sensors[] = {
        {"TrellisMotion", "TrellisMotionDisconnect"},
        {"Rollerkit", "RollerkitDisconnect"},
        {"ClassicMotion", "ClassicMotionDisconnect"},
        {"WirelessBLEConnected", "WirelessBLEDisconnected"}};
    // The index picks the file names and, as kind, the shape in Sensor. A reordered table would
    // put the drawings under the wrong names.
    for (int kind = 0; kind < 4; ++kind) {
        ok &= Write(
            folder, QString::fromLatin1(sensors[kind].first),
            [kind](QPainter& p, const QColor& ink) { Sensor(p, ink, kind, true); }, kInk);
        ok &= Write(
            folder, QString::fromLatin1(sensors[kind].second),
            [kind](QPainter& p, const QColor& ink) { Sensor(p, ink, kind, false); }, kInk);
    }

    // The window icon and the logo: the program's own picture, the logo with
    // the program's name beside it.
    QSvgRenderer mark(QString::fromLocal8Bit(argv[2]));
    // The tool and sensor pictures are already written at this point; only the icon and the logo
    // are missing when this returns.
    if (!mark.isValid()) {
        std::fprintf(stderr, "DrawWindowIcons: cannot read %s\n", argv[2]);
        return 1;
    }
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        // Without a target rectangle the SVG fills the whole 64 by 64 picture.
        mark.render(&painter);
    }
    ok &= icon.save(folder + QStringLiteral("/Kinetra.png"), "PNG");
    QImage logo(220, 60, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A 48 pixel mark with 6 pixels above and below centres it in the height of 60. The text
        // box starts at 58, clear of the mark's right edge at 52, and its width of 162 reaches the
        // picture's edge at 220.
        mark.render(&painter, QRectF(4, 6, 48, 48));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(34);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x20, 0x4e, 0x9a));
        painter.drawText(QRectF(58, 0, 162, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Kinetra"));
    }
    ok &= logo.save(folder + QStringLiteral("/KinetraLogo.png"), "PNG");
    return ok ? 0 : 1;
}
