// Throughput of JSON → Value against the bare parse of the same bytes, and of
// Value → JSON. Prints MB/s per document and the ratio.
//
//   bench_json [file.json ...]   (default: the recorded music-service answers)

#include "bench_util.h"
#include "platform/json/json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        files << QString::fromLocal8Bit(argv[i]);
    }
    if (files.isEmpty()) {
        const QString dir = QStringLiteral(TUNORA_FIXTURES) + QStringLiteral("/music/");
        files << dir + QStringLiteral("get_watch_playlist_20250630.json")
              << dir + QStringLiteral("get_album_not_signed_in_20250611.json")
              << dir + QStringLiteral("search_basic_top_result_20231228.json");
    }
    std::printf("%-44s %10s %12s %12s %7s %12s\n", "document", "bytes", "bare MB/s", "Value MB/s", "ratio",
                "write MB/s");
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        const double mb = double(bytes.size()) / 1e6;

        const double bareSec = tunora::bench::bareJsonParseSeconds(bytes);
        const double valueSec = tunora::bench::secondsPerRun([&] { (void)tunora::parseJson(QByteArrayView(bytes)); });
        const tunora::Value value = tunora::parseJson(QByteArrayView(bytes));
        const double writeSec = tunora::bench::secondsPerRun([&] { (void)tunora::writeJson(value); });
        std::printf("%-44s %10lld %12.1f %12.1f %7.2f %12.1f\n", qPrintable(QFileInfo(path).fileName()),
                    qlonglong(bytes.size()), mb / bareSec, mb / valueSec, valueSec / bareSec, mb / writeSec);
    }
    return 0;
}
