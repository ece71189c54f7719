// The HTML reader's word scanner and the value readers under it, over any
// bytes: the first byte picks how the read is set up (UTF-8, script or style
// text, pre text, a device instead of a memory block), the rest is the input.
// Each word is also read as a length, a colour and a percent-escaped link.
#include "TeskColors.h"
#include "TeskHtmlScanner.h"
#include "TeskLibrary.h"
#include "TeskPaths.h"
#include "TeskValues.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZKilnerDocumentModel model;
    static ZHeadlessPrompt prompt;
    static TeskContext* context = [] {
        auto* c = static_cast<TeskContext*>(std::calloc(1, sizeof(TeskContext)));
        c->dpiX = c->dpiY = 96;
        return c;
    }();
    TeskLibrary::Instance().Attach(&model, &prompt);

    const uint8_t selector = size > 0 ? data[0] : 0;
    QByteArray input(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), int(size > 0 ? size - 1 : 0));

    auto read = std::make_unique<HtmlData>();
    QBuffer device(&input);
    if (selector & 1) {
        device.open(QIODevice::ReadOnly);
        read->file = &device;
    } else {
        read->block = reinterpret_cast<const unsigned char*>(input.constData());
        read->blockLength = input.size();
    }
    read->utf8 = (selector >> 1) & 1;
    read->skipMode = (selector & 4) ? HtmlData::SkipScript : (selector & 8) ? HtmlData::SkipStyle : 0;
    read->Group().pre = (selector >> 4) & 1;
    read->lineBreakPending = (selector >> 5) & 1;
    context->flags = (selector & 0x40) ? 0x100 : 0;

    // Every word consumes input, so a read ends within a bounded number of words.
    const long limit = 4L * long(input.size()) + 8;
    long words = 0;
    while (TeskHtmlScanner::ScanHtmlWord(context, *read)) {
        if (++words > limit)
            std::abort();
        if (read->wordLength < 0 || read->wordLength > HtmlData::BufferSize
            || read->word[read->wordLength] != 0 || std::strlen(read->attributes) > size_t(HtmlData::BufferSize))
            std::abort();
        if (read->pushBackDepth < 0 || read->pushBackDepth > TeskHtmlScanner::PushBackCapacity)
            std::abort();
        char attributes[HtmlData::BufferSize + 1];
        std::memcpy(attributes, read->attributes, sizeof attributes);
        TeskHtmlScanner::DecodeHtmlEntities(context, *read, attributes);
        if (std::strlen(attributes) > std::strlen(read->attributes))
            std::abort();
        char name[HtmlData::BufferSize + 1];
        char value[HtmlData::BufferSize + 1];
        int position = 0;
        for (int guard = 0; guard <= HtmlData::BufferSize; ++guard) {
            const int used = TeskValues::NextNamedValue(read->attributes + position, name, value, '=', 0);
            if (used <= 0)
                break;
            position += used;
            if (position > int(std::strlen(read->attributes)))
                std::abort();
        }
        TeskValues::ParseLength(context, nullptr, read->word, (selector & 0x80) != 0, true, nullptr);
        // Every word as a colour and as a link with percent escapes: an
        // escape decodes to one byte, so the text never grows.
        int found = 0;
        const KilnerColor color = TeskColors::ParseColorEx(read->word, &found);
        if (found && color > 0xFFFFFF)
            std::abort();
        char link[HtmlData::BufferSize + 1];
        std::memcpy(link, read->word, size_t(read->wordLength) + 1);
        TeskPaths::DecodePercent(link);
        if (std::strlen(link) > size_t(read->wordLength))
            std::abort();
    }

    char narrow[64];
    std::uint16_t wide[64];
    const QByteArray text = input.left(60).replace('\0', ' ');
    TeskHtmlScanner::DecodeUtf8String(text.constData(), narrow, wide, 63);
    model.ClearCalls();
    prompt.Clear();
    return 0;
}
