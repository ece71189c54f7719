#pragma once

#include "Foundation/Process/ZDataSymbol.h"

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <memory>

class QSvgRenderer;

// Turns a data symbol (shape, palette index, colour) into a 64 x 64 SVG
// picture titled "Data Symbol" that callers paint at any size, or take as an
// icon. The pictures are kept in memory, one per distinct symbol for the whole
// process, keyed by all five numbers apart, so nothing planted in a shared
// folder can stand in for them. A renderer reads its picture on first use.
// GUI thread only.
class ZDataSymbolRenderer : public QObject
{
    Q_OBJECT

public:
    ZDataSymbolRenderer();
    explicit ZDataSymbolRenderer(const ZDataSymbol& symbol);
    ZDataSymbolRenderer(const ZDataSymbolRenderer& other);
    ~ZDataSymbolRenderer() override;

    void Assign(const ZDataSymbolRenderer& other);
    const ZDataSymbol& GetSymbol() const { return m_symbol; }

    // Generates first when stale.
    QSvgRenderer* GetRenderer();
    // The picture at the listed icon sizes (16, 24, 32, 48 and 64 pixels).
    QIcon GetIcon();
    // The icon's pixmap at exactly a listed size; a null pixmap otherwise.
    QPixmap GetPixmap(const QSize& size);
    void MarkStale() { m_stale = true; }
    // Generates when stale; true when the renderer is up to date.
    bool Refresh();

    // The SVG text of a symbol.
    static QByteArray BuildSvg(const ZDataSymbol& symbol);
    // The key of a symbol's picture: "DataSymbol-shape-index-red-green-blue".
    static QString PictureKey(const ZDataSymbol& symbol);
    // Builds the default data colour palette; called once at start-up.
    static void Initialize();

private:
    void Generate();

    ZDataSymbol m_symbol;
    QString m_key;
    std::unique_ptr<QSvgRenderer> m_renderer;
    bool m_stale = false;
};
