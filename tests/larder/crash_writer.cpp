// larder_crash_writer FOLDER BOX: opens the box in the folder and puts the
// records of keys 0, 1, 2, ... one write after another until it is killed.
// Prints "open" once it holds the box.
#include "crash_record.h"
#include "larder/larder.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tunora;
using namespace tunora::larder;

namespace {

Task<> writeForever(QString name) {
    try {
        std::shared_ptr<Box> box = co_await Larder().openBox(name);
        std::puts("open");
        std::fflush(stdout);
        for (std::int64_t key = 0;; ++key) {
            Task<> write = box->put(key, test::crashRecord(key));
            co_await std::move(write);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        QCoreApplication::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: larder_crash_writer FOLDER BOX\n", stderr);
        return 2;
    }
    Larder().init(QString::fromLocal8Bit(argv[1]));
    detach(writeForever(QString::fromLocal8Bit(argv[2])));
    return app.exec();
}
