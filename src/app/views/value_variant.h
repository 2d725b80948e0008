#pragma once

// A Value travels through QML (a route's extra, a window's item) inside a
// QVariant as itself, never converted into a QVariantMap: the map keeps its
// key order and stays shared with the view that handed it over.

#include "platform/value/value.h"

#include <QMetaType>
#include <QVariant>

Q_DECLARE_METATYPE(tunora::Value)

namespace tunora::app {

inline QVariant toVariant(Value value) { return QVariant::fromValue(std::move(value)); }
// The Value a QVariant carries, or null.
inline Value fromVariant(const QVariant& variant) {
    return variant.canConvert<Value>() ? variant.value<Value>() : Value();
}

}  // namespace tunora::app
