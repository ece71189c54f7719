// The reference converter's HTML reader over any bytes: RTF that is plain
// ASCII and that the converter's own RTF reader takes back whole; and what
// comes back, converted again, settles after one more round (HTML to RTF
// keeps what the RTF to HTML of it gives).
#include "HtmlToRtf.h"
#include "RtfToHtml.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

QByteArray RoundTrip(const QByteArray& html)
{
    const QByteArray rtf = HtmlToRtf::Convert(html, true);
    Check(rtf.startsWith("{\\rtf1"));
    for (char c : rtf)
        Check(uchar(c) < 0x80 && c != 0);
    QByteArray back;
    QString reason;
    Check(RtfToHtml::Convert(rtf, true, &back, &reason));
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray html(reinterpret_cast<const char*>(data), int(size));
    // Written on one line or with line ends, the RTF reads the same.
    const QByteArray oneLine = HtmlToRtf::Convert(html, false);
    Check(!oneLine.contains('\n'));
    QByteArray again;
    QString reason;
    Check(RtfToHtml::Convert(oneLine, true, &again, &reason));

    const QByteArray first = RoundTrip(html);
    Check(again == first);
    const QByteArray second = RoundTrip(first);
    Check(RoundTrip(second) == second);
    return 0;
}
