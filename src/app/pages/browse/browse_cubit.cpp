/*
 * Loads one endpoint and turns the answer's header into what the page's card shows and its buttons
 * act on. The extra comes first; begin() then finds the client, follows the library and starts the
 * load, whose answer reaches firstPageArrived() and replaces header_. The card's getters read
 * header_ at each call, while inLibrary_ is a stored answer that updateInLibrary() refreshes after
 * a new header, a library change or a toggle. The button coroutines hand on copies of header_,
 * since the holder may be destroyed while they wait.
 */
#include "app/pages/browse/browse_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/item_actions.h"
#include "app/views/item_rules.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "generated/l10n/s.h"
#include "platform/core/error.h"
#include "services/library/library_service.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// The page's first page: the endpoint as the request's body, with its next
// page merged in. Takes its own copies, so it may outlive the holder.
Task<Map> browseEndpoint(devuduv::DEVuduv* client, Value endpoint) {
    // Both checks run inside the coroutine, so their failures reach whoever awaits the task, like
    // a failed request.
    if (!endpoint.isMap()) {
        throw ProgramError(u"This page has nothing to open."_s);
    }
    if (client == nullptr) {
        throw ProgramError(u"No music service is set up"_s);
    }
    devuduv::BrowseResult result = co_await client->browse(std::move(endpoint), QString(), 2);
    co_return result;
}

Task<Map> browseNext(devuduv::DEVuduv* client, QString continuation) {
    // A missing client ends paging with an empty answer here, where the first page treats it as an
    // error.
    if (client == nullptr) {
        co_return Map();
    }
    devuduv::BrowseResult result = co_await client->browseContinuation(std::move(continuation));
    co_return result;
}

QString textAt(const Map& map, const QString& key) { return map.value(key).textOr(); }

}  // namespace

BrowseCubit::BrowseCubit(QObject* parent) : SectionsCubit("BrowseCubit", parent) {
    // The first shelf (so also a page's only one) is a full list.
    sections()->setFirstShelfFull(true);
}

// The client is set before componentComplete(), because begin() looks in the registry only while
// client_ is null.
BrowseCubit::BrowseCubit(devuduv::DEVuduv* client, Value extra, QObject* parent) : BrowseCubit(parent) {
    client_ = client;
    setExtra(toVariant(std::move(extra)));
    componentComplete();
}

// The library's listener captures this, so it must be gone before the members are. If closing()
// has already run, library_ is null and nothing is removed twice.
BrowseCubit::~BrowseCubit() { closing(); }

bool BrowseCubit::readExtra(const QVariant& extra) {
    // Once the holder has begun, the endpoint stays fixed: a reload asks for the same page, and
    // the header keeps the endpoint it was loaded from.
    if (begun()) {
        return false;
    }
    const Value value = fromVariant(extra);
    endpoint_ = value.isMap() ? value[u"endpoint"_s] : Value();
    isMore_ = value.isMap() && value[u"isMore"_s] == Value(true);
    sections()->setIsMore(isMore_);
    return true;
}

void BrowseCubit::begin() {
    if (client_ == nullptr && sl().has<devuduv::DEVuduv>()) {
        client_ = &sl().get<devuduv::DEVuduv>();
    }
    followLibrary();
    load();
}

devuduv::DEVuduv* BrowseCubit::client() const { return client_; }

Task<Map> BrowseCubit::firstPage() { return browseEndpoint(client(), endpoint_); }

Task<Map> BrowseCubit::nextPage(QString continuation) { return browseNext(client(), std::move(continuation)); }

void BrowseCubit::firstPageArrived(const Map& result) {
    const Value& header = result.value(u"header"_s);
    Map card;
    // An answer without a header map still replaces header_, so a reload can empty the card.
    if (header.isMap()) {
        card.insert(u"endpoint"_s, endpoint_);
        for (const auto& [key, value] : header.toMap().items()) {
            card.insert(key, value);
        }
    }
    header_ = std::move(card);
    Q_EMIT headerChanged();
    // Must follow the assignment of header_, whose "playlistId" decides the answer.
    updateInLibrary();
}

QString BrowseCubit::pageName() const { return endpoint_.isMap() ? endpoint_[u"browseId"_s].textOr() : QString(); }

void BrowseCubit::closing() {
    if (library_ != nullptr) {
        library_->removeListener(libraryToken_);
        library_ = nullptr;
    }
}

void BrowseCubit::followLibrary() {
    // The null check keeps it to one listener, whose token closing() needs to remove it.
    if (library_ == nullptr && sl().has<services::LibraryService>()) {
        library_ = &sl().get<services::LibraryService>();
        libraryToken_ = library_->addListener([this] { updateInLibrary(); });
    }
}

void BrowseCubit::updateInLibrary() {
    // Without a playlist id the library is not asked and the answer is false.
    const bool inLibrary = hasPlaylist() && itemActions().inLibrary(textAt(header_, u"playlistId"_s));
    if (inLibrary != inLibrary_) {
        inLibrary_ = inLibrary;
        Q_EMIT inLibraryChanged();
    }
}

QString BrowseCubit::title() const { return textAt(header_, u"title"_s); }

QString BrowseCubit::subtitle() const { return textAt(header_, u"subtitle"_s); }

QString BrowseCubit::secondSubtitle() const { return textAt(header_, u"secondSubtitle"_s); }

QString BrowseCubit::description() const {
    const QString text = textAt(header_, u"description"_s);
    // For "One\r\nTwo" the cut at the line feed leaves "One\r", and the carriage return is then
    // dropped, giving "One". A text without a line feed is kept whole, apart from a carriage
    // return at its end.
    const qsizetype end = text.indexOf(u'\n');
    QString first = end < 0 ? text : text.left(end);
    if (first.endsWith(u'\r')) {
        first.chop(1);
    }
    return first;
}

bool BrowseCubit::hasHeaderCard() const { return header_.value(u"thumbnails"_s).isList(); }

bool BrowseCubit::isArtist() const { return header_.value(u"type"_s) == Value(u"ARTIST"_s); }

QString BrowseCubit::imageUrl() const {
    const Value& thumbnails = header_.value(u"thumbnails"_s);
    // An empty list still counts for hasHeaderCard(), so it has to be caught before an index is
    // taken. Of three thumbnails an artist gets index 0 and any other page index 2.
    if (!thumbnails.isList() || thumbnails.toList().isEmpty()) {
        return QString();
    }
    const List& list = thumbnails.toList();
    return (isArtist() ? list.at(0) : list.at(list.size() - 1))[u"url"_s].textOr();
}

bool BrowseCubit::hasPlaylist() const { return !textAt(header_, u"playlistId"_s).isEmpty(); }

bool BrowseCubit::showsLibraryToggle() const {
    // Only the exact text "PRIVATE" hides the toggle; a header with no "privacy" entry passes this
    // test.
    return hasPlaylist() && header_.value(u"privacy"_s) != Value(u"PRIVATE"_s) &&
           header_.value(u"playlistId"_s) != Value(u"LM"_s);
}

void BrowseCubit::libraryTapped() { start(toggleLibrary(), "Saving to the library"); }

void BrowseCubit::playAll() { start(startPlayAll(), "Playing the page's songs"); }

void BrowseCubit::openPlaylistWindow() {
    if (!isClosed() && hasPlaylist()) {
        itemActions().openPlaylistWindow(shallowCopy(header_));
    }
}

Task<> BrowseCubit::toggleLibrary() {
    if (isClosed() || !showsLibraryToggle()) {
        co_return;
    }
    // Taken before the wait, while the holder surely exists; afterwards it alone tells whether
    // members may be touched.
    const Ticket ticket = currentRequest();
    Map item = shallowCopy(header_);
    // The holder may be gone once the library has answered: only copies
    // below, until the ticket says it is still there. The message goes to
    // the program window whatever became of the page.
    const Logger logger = log();
    QString message;
    try {
        message = co_await itemActions().addToOrRemoveFromLibrary(std::move(item));
    } catch (const std::exception& error) {
        logger.warning(u"Saving to the library failed: "_s + describe(error));
        message = describe(error);
    }
    // Shown once on either path: the library's own message, or the failure's text.
    itemActions().showMessage(message);
    if (ticket.open()) {
        updateInLibrary();
    }
}

Task<> BrowseCubit::startPlayAll() {
    // Asks only for a playlist, so one whose library toggle is hidden can still be played.
    if (isClosed() || !hasPlaylist()) {
        co_return;
    }
    itemActions().showMessage(l10n::S().Songs_Will_Start_Playing_Soon());
    Map playlist = shallowCopy(header_);
    // The holder may be gone once the songs have started: only copies below.
    const Logger logger = log();
    try {
        co_await itemActions().startPlaylistSongs(std::move(playlist));
    } catch (const std::exception& error) {
        // The detail goes to the log and the user sees a general sentence, whereas toggleLibrary()
        // shows the failure's own text.
        logger.warning(u"Playing the page's songs failed: "_s + describe(error));
        itemActions().showMessage(u"The songs could not be played."_s);
    }
}

}  // namespace tunora::app
