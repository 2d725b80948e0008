// The music service's answer parsers, on any JSON: every renderer they know
// is handed to its parser wherever it appears in the document, and the whole
// document to the search-answer parser and the suggestion merge.
//
// Properties: only ProgramError (NavError among them) leaves a parser, for a
// malformed answer; the parsers are pure, so the answer is unchanged after
// them; every item map has its keys without null or empty-text values; a
// search result and a section always have their documented lists.
#include "fuzz_kit.h"

#include "devuduv/mixins/browsing.h"
#include "devuduv/mixins/parsers.h"
#include "devuduv/mixins/search.h"
#include "platform/json/json.h"

#include <functional>

using namespace tunora;
using namespace tunora::devuduv;

namespace {

void checkItem(const ItemMap& item) {
    for (const auto& [key, value] : item) {
        FUZZ_CHECK(!value.isNull());
        FUZZ_CHECK(!(value.isText() && value.toText().isEmpty()));
    }
}

void checkSection(const SectionMap& section) {
    FUZZ_CHECK(section.value(QStringLiteral("contents")).isList());
}

void checkSection(const Value& section) {
    FUZZ_CHECK(section.isMap());
    checkSection(section.toMap());
}

// Each parser runs on its own: a malformed renderer in one place must not
// hide what the others do with theirs.
void attempt(const std::function<void()>& parse) {
    fuzz::onlyThrows<ProgramError>("a music-answer parser", parse);
}

void visit(const Value& value, int depth) {
    if (depth > 64) {
        return;
    }
    if (value.isList()) {
        for (const Value& element : value.toList()) {
            visit(element, depth + 1);
        }
        return;
    }
    if (!value.isMap()) {
        return;
    }
    const Map map = value.toMap();
    for (const auto& [key, inner] : map) {
        const Value& v = inner;
        if (key == u"musicResponsiveListItemRenderer") {
            attempt([&v] { checkItem(handleMusicResponsiveListItemRenderer(v)); });
        } else if (key == u"musicTwoRowItemRenderer") {
            attempt([&v] { checkItem(handleMusicTwoRowItemRenderer(v)); });
        } else if (key == u"musicMultiRowListItemRenderer") {
            attempt([&v] { checkItem(handleMusicMultiRowListItemRenderer(v)); });
        } else if (key == u"playlistPanelVideoRenderer") {
            attempt([&v] { checkItem(handlePlaylistPanelVideoRenderer(v)); });
        } else if (key == u"musicShelfRenderer") {
            attempt([&v] { checkSection(handleMusicShelfRenderer(v)); });
        } else if (key == u"gridRenderer") {
            attempt([&v] { checkSection(handleGridRenderer(v)); });
        } else if (key == u"musicPlaylistShelfRenderer") {
            attempt([&v] { checkSection(handleMusicPlaylistShelfRenderer(v)); });
        } else if (key == u"musicCarouselShelfRenderer") {
            attempt([&v] { checkSection(handleMusicCarouselShelfRenderer(v)); });
        } else if (key == u"musicShelfContinuation") {
            attempt([&v] { checkSection(handleContinuationContents(v)); });
        } else if (key == u"chipCloudRenderer" && v.isMap()) {
            attempt([&v] { handleChips(v.toMap().value(QStringLiteral("chips"))); });
        } else if (key == u"header") {
            attempt([&v] { handlePageHeader(v); });
            attempt([&v] { handleHeader(v); });
        } else if (key == u"contents") {
            attempt([&v] {
                for (const Value& section : handleOuterContents(v)) {
                    checkSection(section);
                }
            });
            attempt([&v] { handleContents(v); });
        } else if (key == u"runs") {
            attempt([&v] { checkRuns(v); });
        }
        visit(v, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Value answer;
    if (!fuzz::onlyThrows<JsonError>("parseJson",
                                     [&] { answer = parseJson(fuzz::bytes(data, size)); })) {
        return 0;
    }
    const Value before = answer.deepCopy();
    visit(answer, 0);
    for (bool byEndpoint : {false, true}) {
        attempt([&] {
            const SearchResult result = parseSearchResponse(answer, byEndpoint);
            // An empty answer gives an empty result, any other a list of sections.
            if (answer.isNull() || (answer.isMap() && answer.asMap().isEmpty())) {
                FUZZ_CHECK(result.isEmpty());
                return;
            }
            FUZZ_CHECK(result.value(QStringLiteral("sections")).isList());
            for (const Value& section : result.value(QStringLiteral("sections")).toList()) {
                checkSection(section);
            }
        });
    }
    const QStringList history{QStringLiteral("first query"), QStringLiteral("Second")};
    attempt([&] { mergeSearchSuggestions(history, QStringLiteral("s"), answer); });
    FUZZ_CHECK(answer == before);
    return 0;
}
