#pragma once

// Stream resolution reads its watch pages with the platform's HTML reader
// (platform/html/html_document.h). A failure of that reader is, to stream
// resolution, a malformed answer: readingHtml() turns the reader's
// HtmlReadError into HtmlError, a FormatError, with the reader's message and
// its failure as the inner one.

#include "platform/html/html_document.h"
#include "youtube_unspool/exceptions/errors.h"

#include <exception>
#include <utility>

namespace tunora::unspool {

// The HTML library failed: a malformed page, as far as the caller can tell.
class HtmlError : public FormatError {
  public:
    using FormatError::FormatError;
};

// The result of read(), with HtmlReadError thrown as HtmlError; every other
// failure passes unchanged.
template <typename Read>
decltype(auto) readingHtml(Read&& read) {
    try {
        return std::forward<Read>(read)();
    } catch (const HtmlReadError& e) {
        throw HtmlError(e.message(), std::current_exception());
    }
}

}  // namespace tunora::unspool
