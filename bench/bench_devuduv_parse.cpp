// Cost of turning a music-service answer into sections: the JSON parse into
// Value plus the section parsers, beside the bare simdjson parse of the same
// bytes. Prints ms per answer and MB/s for each stage and the ratios.
//
//   bench_devuduv_parse   (the recorded search and album answers)

#include "bench_util.h"
#include "devuduv/helpers/helpers.h"
#include "devuduv/mixins/browsing.h"
#include "devuduv/mixins/search.h"
#include "platform/core/heap.h"
#include "platform/json/json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using namespace tunora;
using namespace tunora::devuduv;
using namespace Qt::Literals::StringLiterals;

// The best of five rounds of at least 100 ms each, after a warm-up: the
// stages differ by less than the noise of a single round.
// What the search operation does with its answer.
std::size_t parseSearch(const Value& answer) {
    return std::size_t(parseSearchResponse(answer, false)["sections"].toList().size());
}

// What browse does with a two-column album page: the header, then the
// shelves with the header's artwork for rows without their own.
std::size_t parseAlbum(const Value& answer) {
    const Value& page = answer["contents"]["twoColumnBrowseResultsRenderer"];
    const HeaderMap header = handlePageHeader(
        nav(page, {u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s, u"sectionListRenderer"_s,
                   u"contents"_s, 0, u"musicResponsiveHeaderRenderer"_s}));
    return std::size_t(handleOuterContents(nav(page, {u"secondaryContents"_s,
                                                      u"sectionListRenderer"_s, u"contents"_s}),
                                           header["thumbnails"])
                           .size());
}

struct Answer {
    const char* file;
    std::function<std::size_t(const Value&)> parse;
};

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();  // as the program does at start-up
    QCoreApplication app(argc, argv);
    const Answer answers[] = {
        {"search_basic_top_result_20231228.json", parseSearch},
        {"get_album_not_signed_in_20250611.json", parseAlbum},
    };
    std::printf("%-40s %8s | %-17s | %-17s | %-17s | %-9s | %8s %8s\n", "answer", "bytes",
                "bare simdjson", "parseJson", "parseJson+parsers", "parsers", "whole/", "whole/");
    std::printf("%-40s %8s | %8s %8s | %8s %8s | %8s %8s | %9s | %8s %8s\n", "", "", "ms", "MB/s",
                "ms", "MB/s", "ms", "MB/s", "ms", "bare", "json");
    for (const Answer& a : answers) {
        QFile f(QStringLiteral(TUNORA_FIXTURES "/music/") + QString::fromUtf8(a.file));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", a.file);
            return 1;
        }
        const QByteArray bytes = f.readAll();
        const double mb = double(bytes.size()) / 1e6;

        std::size_t sections = 0;
        const Value decoded = parseJson(QByteArrayView(bytes));
        const auto [bareSec, jsonSec, wholeSec, parsersSec] =
            tunora::bench::secondsPerRunInTurns<4>({
                tunora::bench::bareJsonParse(bytes),
                [&] { (void)parseJson(QByteArrayView(bytes)); },
                [&] { sections = a.parse(parseJson(QByteArrayView(bytes))); },
                [&] { (void)a.parse(decoded); },
            });
        if (sections == 0) {
            std::fprintf(stderr, "%s gave no sections\n", a.file);
            return 1;
        }
        std::printf("%-40s %8lld | %8.3f %8.1f | %8.3f %8.1f | %8.3f %8.1f | %9.3f | %8.2f %8.2f\n",
                    a.file, qlonglong(bytes.size()), bareSec * 1e3, mb / bareSec, jsonSec * 1e3,
                    mb / jsonSec, wholeSec * 1e3, mb / wholeSec, parsersSec * 1e3,
                    wholeSec / bareSec, wholeSec / jsonSec);
    }
    return 0;
}
