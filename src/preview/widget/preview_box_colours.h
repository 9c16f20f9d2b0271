#pragma once

#include "preview/xml_highlight.h"

#include <QColor>
#include <QTextCharFormat>

class QPalette;

// The colours of the XML's parts, taken from the palette so that they suit
// light and dark ones alike: element names in the link colour, brackets
// halfway between it and the text, references toward the highlight; each
// darkened or lightened toward the text until it reads well on the base.
struct XmlColours {
    QColor bracket;
    QColor name;
    QColor entity;

    static XmlColours from(const QPalette& palette);
    QTextCharFormat format(XmlPart part) const;
};

// The WCAG contrast ratio of two colours (1 to 21).
qreal contrastRatio(const QColor& a, const QColor& b);
