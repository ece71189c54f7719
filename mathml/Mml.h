#pragma once

// The enumerations of the MathML renderer: node kinds, operator forms, table
// alignments and frames, font variants, stretch directions and the document's
// font roles. The base of every node class; it holds no data.

#include <QMap>
#include <QPair>
#include <QString>

// The attributes of an element, name (prefix included) to value, in
// ascending order of name.
using MmlAttributeMap = QMap<QString, QString>;

class Mml
{
public:
    enum NodeType
    {
        NoNode = 0,
        MiNode,
        MnNode,
        MfracNode,
        MrowNode,
        MsqrtNode,
        MrootNode,
        MsupNode,
        MsubNode,
        MsubsupNode,
        MoNode,
        MstyleNode,
        TextNode,
        MphantomNode,
        MfencedNode,
        MtableNode,
        MtrNode,
        MtdNode,
        MoverNode,
        MunderNode,
        MunderoverNode,
        MerrorNode,
        MtextNode,
        MpaddedNode,
        MspaceNode,
        MalignMarkNode,
        UnknownNode
    };

    enum FormType
    {
        PrefixForm = 0,
        InfixForm,
        PostfixForm
    };

    enum ColAlign
    {
        ColAlignLeft = 0,
        ColAlignCenter,
        ColAlignRight
    };

    enum RowAlign
    {
        RowAlignTop = 0,
        RowAlignCenter,
        RowAlignBottom,
        RowAlignAxis,
        RowAlignBaseline
    };

    enum FrameType
    {
        FrameNone = 0,
        FrameSolid,
        FrameDashed
    };

    // Horizontal and vertical spacing in pixels.
    using FrameSpacing = QPair<int, int>;

    // A bit set.
    enum MathVariant
    {
        NormalMV = 0x00,
        BoldMV = 0x01,
        ItalicMV = 0x02,
        DoubleStruckMV = 0x04,
        ScriptMV = 0x08,
        FrakturMV = 0x10,
        SansSerifMV = 0x20,
        MonospaceMV = 0x40
    };

    enum StretchDir
    {
        NoStretch = 0,
        HStretch,
        VStretch,
        HVStretch
    };

    // The six font families of a document.
    enum FontRole
    {
        NormalFont = 0,
        FrakturFont,
        SansSerifFont,
        ScriptFont,
        MonospaceFont,
        DoublestruckFont
    };
    static constexpr int FontRoleCount = 6;
};
