#pragma once

// Text helpers the views share. QML reads them from the singleton
// `StringMani` (StringMani.breakWord(title)).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace tunora::app {

// The text with a zero-width space (U+200B) after every code point, the
// last one included, so that it can wrap anywhere. A surrogate pair is one
// code point; a lone surrogate counts as one too.
QString breakWord(QStringView text);

// A line of facts ("artist • album • 3:45") with each part between
// first-strong isolates (U+2068 … U+2069), so that a part written right to
// left (an artist's name in Arabic script) keeps its place in the line
// instead of pulling its neighbours and the separators into its own run.
// A separator is a bullet (U+2022) or a middle dot (U+00B7) with white
// space on both sides; it stays outside the isolates, and the line starts
// with a mark (U+200F in a right-to-left layout, else U+200E) that makes
// the separators run in the layout's direction. A line of one part, and a
// line without a right-to-left character in a left-to-right layout, come
// back as they are: nothing in them can be reordered.
QString isolateParts(QStringView text, bool rightToLeft);

// Stateless, so the engine may make its own instance.
class StringMani : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;
    Q_INVOKABLE QString breakWord(const QString& text) const { return tunora::app::breakWord(text); }
    Q_INVOKABLE QString isolateParts(const QString& text, bool rightToLeft) const {
        return tunora::app::isolateParts(text, rightToLeft);
    }
};

}  // namespace tunora::app
