/*
 * Builds the refusal of a byte range, putting the source's total length into the shown message.
 */
#include "platform/audio/audio_error.h"

namespace tunora {

RangeNotSatisfiableError::RangeNotSatisfiableError(qint64 totalLength)
    : AudioError(QStringLiteral("The range starts at or past the end of the source (%1 bytes)")
                     .arg(totalLength)),
      totalLength_(totalLength) {}

}  // namespace tunora
