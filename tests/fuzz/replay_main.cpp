// Replays corpus files through a fuzz target's LLVMFuzzerTestOneInput: the
// normal (sanitizer) build runs every committed input this way under CTest.
//
//   <target>_replay FILE_OR_FOLDER...
//
// Fails when a folder holds no input, so a corpus cannot go missing unseen.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" {
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

namespace {

bool replay(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray input = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                           std::size_t(input.size()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QStringList files;
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                files << it.next();
            }
            files.sort();
            if (files.isEmpty()) {
                std::fprintf(stderr, "no inputs in %s\n", qPrintable(path));
                return 1;
            }
            for (const QString& file : files) {
                if (!replay(file)) {
                    return 1;
                }
                ++count;
            }
        } else if (replay(path)) {
            ++count;
        } else {
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
