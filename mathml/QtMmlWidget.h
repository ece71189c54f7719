#pragma once

// A frame showing one MathML formula centred in it, its fonts sized in
// points. GUI thread.

#include "Mml.h"

#include <QFrame>

#include <memory>

class MmlDocument;

class QtMmlWidget : public QFrame
{
    Q_OBJECT

public:
    explicit QtMmlWidget(QWidget* parent = nullptr);
    ~QtMmlWidget() override;

    QString fontName(Mml::FontRole role) const;
    // Stores the family, lays the formula out again and repaints.
    void setFontName(Mml::FontRole role, const QString& name);
    int baseFontPointSize() const;
    // Sizes below 4 are ignored; otherwise lays out again and repaints.
    void setBaseFontPointSize(int size);

    // Parses and lays out the text (see MmlDocument::setContent) and
    // repaints on success; a failure leaves the frame empty.
    bool setContent(const QString& text, QString* errorMsg = nullptr, int* errorLine = nullptr,
                    int* errorColumn = nullptr);
    // Deletes the formula (the widget repaints when next asked to).
    void clear();
    void dump() const;

    // Debug frames for every formula of the process; repaints this widget.
    void setDrawFrames(bool draw);
    bool drawFrames() const;

    // The formula's size, or 100 x 50 without one.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<MmlDocument> m_doc;
};
