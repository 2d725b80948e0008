#pragma once

#include "platform/http/media_type.h"

#include <QString>

namespace tunora::unspool {

// The media type of an answer's "mimeType". Throws FormatError when the text
// is not a media type.
MediaType parseMediaType(const QString& text);

// The standard text form: "type/subtype", then "; name=value" per parameter,
// a value quoted (and escaped) where it is empty or not a token.
QString mediaTypeText(const MediaType& mediaType);

}  // namespace tunora::unspool
