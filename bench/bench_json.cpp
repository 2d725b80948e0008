// Throughput of JSON → Value beside the bare simdjson parse of the same bytes
// (copied once into simdjson's padded buffer, outside the timing)
// and rapidjson's Document built from them, measured in turns in one run; and
// of Value → JSON. Every document is measured as recorded and minified (the
// service sends minified JSON). Prints MB/s per document and the ratios.
//
//   bench_json [file.json ...]   (default: every recorded JSON answer)

#include "bench_util.h"
#include "platform/core/heap.h"
#include "platform/json/json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <rapidjson/document.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray minified(const QByteArray& bytes) {
    QByteArray out(bytes.size(), Qt::Uninitialized);
    std::size_t length = 0;
    if (simdjson::minify(bytes.constData(), std::size_t(bytes.size()), out.data(), length) !=
        simdjson::SUCCESS) {
        std::abort();
    }
    out.truncate(qsizetype(length));
    return out;
}

void measure(const QString& name, const QByteArray& bytes) {
    const double mb = double(bytes.size()) / 1e6;
    const auto [bareSec, rapidSec, valueSec] = tunora::bench::secondsPerRunInTurns<3>({
        tunora::bench::bareJsonParse(bytes),
        [&] {
            rapidjson::Document document;
            document.Parse(bytes.constData(), std::size_t(bytes.size()));
            if (document.HasParseError()) {
                std::abort();
            }
        },
        [&] { (void)tunora::parseJson(QByteArrayView(bytes)); },
    });
    const tunora::Value value = tunora::parseJson(QByteArrayView(bytes));
    const double writeSec = tunora::bench::secondsPerRun([&] { (void)tunora::writeJson(value); });
    std::printf("%-48s %9lld %10.1f %10.1f %10.1f %8.2f %9.2f %10.1f\n", qPrintable(name),
                qlonglong(bytes.size()), mb / bareSec, mb / rapidSec, mb / valueSec,
                bareSec / valueSec, rapidSec / valueSec, mb / writeSec);
}

}  // namespace

int main(int argc, char** argv) {
    tunora::keepFreedMemoryForReuse();  // as the program does at start-up
    QCoreApplication app(argc, argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        files << QString::fromLocal8Bit(argv[i]);
    }
    if (files.isEmpty()) {
        const QString dir = QStringLiteral(TUNORA_FIXTURES) + QStringLiteral("/music/");
        files << dir + QStringLiteral("get_watch_playlist_20250630.json")
              << dir + QStringLiteral("get_album_not_signed_in_20250611.json")
              << dir + QStringLiteral("search_basic_top_result_20231228.json")
              << QStringLiteral(TUNORA_FIXTURES) +
                     QStringLiteral("/player/web_watch_pbj_regular_2020.json")
              << QStringLiteral(TUNORA_FIXTURES) + QStringLiteral("/lrclib/api_get_200.json");
    }
    std::printf("%-48s %9s %10s %10s %10s %8s %9s %10s\n", "document (MB/s)", "bytes", "simdjson",
                "rapidjson", "Value", "/simd", "/rapid", "write");
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        const QString name = QFileInfo(path).fileName();
        measure(name, bytes);
        measure(name + QStringLiteral(" (minified)"), minified(bytes));
    }
    std::printf(
        "\n/simd: Value's speed as a share of simdjson's bare parse; /rapid: Value's speed over "
        "rapidjson's Document\n");
    return 0;
}
