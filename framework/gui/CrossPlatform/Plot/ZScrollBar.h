#pragma once

#include <QScrollBar>

// A scroll bar that layouts may shrink to nothing: its minimum size hint is
// empty. The text box embeds one beside its editor.
class ZScrollBar : public QScrollBar
{
public:
    explicit ZScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
};
