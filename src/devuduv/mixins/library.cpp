/*
 * Requests a playlist's browse page and has handlePageHeader() turn the responsive header in its
 * first tab's first section into a HeaderMap.
 */
#include "devuduv/mixins/library.h"

#include "devuduv/devuduv.h"
#include "devuduv/helpers/helpers.h"

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

template <class Client>
Task<HeaderMap> LibraryMixin<Client>::importPlaylist(QString browseId) {
    QString endpoint = u"browse"_s;
    // Copied, not moved: the id is needed again for the endpoint below.
    Map body{{u"browseId"_s, browseId}};
    const Value answer = co_await client().sendRequest(std::move(endpoint), std::move(body));
    const Value& renderer =
        nav(answer, {u"contents"_s, u"twoColumnBrowseResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                     u"sectionListRenderer"_s, u"contents"_s, 0, u"musicResponsiveHeaderRenderer"_s});
    if (renderer.isNull()) {
        throw ProgramError(QStringLiteral("A playlist page without its header"));
    }
    HeaderMap header = handlePageHeader(renderer);
    // handlePageHeader() puts no "endpoint" key, so the requested id supplies it.
    if (isUnset(header, u"endpoint"_s)) {
        header.insert(u"endpoint"_s, Map{{u"browseId"_s, browseId}});
    }
    co_return header;
}

// The member's body is visible only here, so other files link against this instantiation.
template class LibraryMixin<DEVuduv>;

}  // namespace tunora::devuduv
