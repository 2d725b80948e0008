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

// Stateless, so the engine may make its own instance.
class StringMani : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;
    Q_INVOKABLE QString breakWord(const QString& text) const { return tunora::app::breakWord(text); }
};

}  // namespace tunora::app
