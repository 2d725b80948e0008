#pragma once

#include "platform/core/error.h"

namespace tunora {

// A failure of the audio player: libmpv could not be loaded or started, or an
// entry could not be loaded or played. The message is the one shown.
class AudioError : public Error {
  public:
    using Error::Error;
};

// A byte range that starts at or past the end of the source: nothing can be
// sent. The bridge answers it with 416 and the source's total length.
class RangeNotSatisfiableError : public AudioError {
  public:
    explicit RangeNotSatisfiableError(qint64 totalLength);
    qint64 totalLength() const noexcept { return totalLength_; }

  private:
    qint64 totalLength_;
};

}  // namespace tunora
