#pragma once

// DEVuduv: the music-service client of the program. The client core with
// the browse, library and search operations mixed in, in that order; it adds
// nothing of its own. Start-up makes one; everything that speaks to the
// service goes through it.

#include "devuduv/client/client.h"
#include "devuduv/mixins/browsing.h"
#include "devuduv/mixins/library.h"
#include "devuduv/mixins/search.h"

namespace tunora::devuduv {

class DEVuduv : public YTClient,
                public BrowsingMixin<DEVuduv>,
                public LibraryMixin<DEVuduv>,
                public SearchMixin<DEVuduv> {
  public:
    using YTClient::YTClient;
};

// Instantiated once, each in its mixin's source file.
extern template class BrowsingMixin<DEVuduv>;
extern template class LibraryMixin<DEVuduv>;
extern template class SearchMixin<DEVuduv>;

}  // namespace tunora::devuduv
