#pragma once

// LibraryMixin: what the library's import by link reads from the service.

#include "devuduv/mixins/parsers.h"
#include "platform/async/task.h"

#include <QString>

namespace tunora::devuduv {

// `Client` is the class that derives from YTClient and this mixin.
template <class Client>
class LibraryMixin {
  public:
    // The header of the playlist page of `browseId` ("VL" + the list id),
    // with an "endpoint" that opens the page. Throws ProgramError for a page
    // without a playlist header, which is also what a failed request gives.
    Task<HeaderMap> importPlaylist(QString browseId);

  protected:
    LibraryMixin() = default;
    ~LibraryMixin() = default;

  private:
    Client& client() { return static_cast<Client&>(*this); }
};

}  // namespace tunora::devuduv
