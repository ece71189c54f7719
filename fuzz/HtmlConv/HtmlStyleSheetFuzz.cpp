// The style sheet reader over any bytes, and the rules it makes applied to a
// fixed chain of element levels: the first byte picks the medium read for
// (bit 0: print) and whether the text is parsed as a sheet or as the
// declarations of one rule (bit 1); the rest is the text. Nothing is
// downloaded, and relative imports look in an empty folder. After each input
// the rule table must be consistent, every name terminated, and the text
// collected released.
#include "HtmlData.h"
#include "StyleRule.h"
#include "TeskClassStyles.h"
#include "TeskContext.h"
#include "TeskCssDeclarations.h"
#include "TeskLibrary.h"
#include "TeskStyleSheet.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

bool Terminated(const char* text, std::size_t size)
{
    return std::memchr(text, 0, size) != nullptr;
}

void CheckRules(const TeskContext* context)
{
    const int count = TeskStyleSheet::RuleCount(context);
    if (count > context->styleRuleCapacity || context->styleText != nullptr)
        std::abort();
    for (int i = 0; i < count; ++i) {
        const StyleRule* rule = TeskStyleSheet::Rule(context, i);
        if (!Terminated(rule->element, sizeof rule->element) ||
            !Terminated(rule->context, sizeof rule->context) ||
            !Terminated(rule->className, sizeof rule->className) || !Terminated(rule->id, sizeof rule->id) ||
            !Terminated(rule->fontName, sizeof rule->fontName))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZKilnerDocumentModel model;
    static ZHeadlessPrompt prompt;
    static QTemporaryDir folder;
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, &prompt);

    const KilnerWnd wnd = model.CreateEditorWindow();
    if (TeskInitialize(wnd, 0) != 1)
        std::abort();
    TeskSetFlags(wnd, 1, 0x4000);
    TeskContext* context = library.GetContext(wnd);
    std::strcpy(context->fileName,
                QFile::encodeName(folder.filePath(QStringLiteral("page.html"))).left(200).constData());

    const uint8_t selector = size > 0 ? data[0] : 0;
    const QByteArray text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                          int(size > 0 ? size - 1 : 0));
    if (selector & 1)
        context->flags2 |= 0x200000;
    auto read = std::make_unique<HtmlData>();
    read->textAreaWidth = 600;

    if (selector & 2) {
        StyleRule rule;
        TeskCssDeclarations::ParseCssDeclarations(context, read.get(), text.constData(), text.size(), &rule);
        const char* selectors = "ul li.a#b, p, *";
        TeskStyleSheet::AddStyleRules(context, read.get(), selectors, int(std::strlen(selectors)), rule);
    } else {
        TeskStyleSheet::AppendStyleText(context, read.get(), text.constData(), text.size());
        TeskStyleSheet::ParseStyleSheet(context, read.get());
    }
    CheckRules(context);

    const struct
    {
        const char* element;
        const char* attributes;
    } chain[] = {{"html", ""},  {"body", "class=main"},  {"div", "class=box id=x"},
                 {"ul", ""},    {"li", "class=\"a b\""}, {"a", "id=b class=a"},
                 {"label", ""}, {"p", "class=a,b"}};
    for (const auto& level : chain) {
        read->groups.push_back(read->groups.back());
        read->currentGroup = int(read->groups.size()) - 1;
        TeskClassStyles::ApplyClassStylesAs(context, *read, read->currentGroup, level.element,
                                            level.attributes);
    }
    for (const HtmlGroup& g : read->groups) {
        if (!Terminated(g.fontName, sizeof g.fontName) || !Terminated(g.className, sizeof g.className))
            std::abort();
    }

    library.ReleaseContextData(context);
    model.DestroyWindow(wnd);
    model.ClearCalls();
    return 0;
}
