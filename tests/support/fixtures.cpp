/*
 * Builds fixture paths from two folders fixed at compile time, and refuses shared ones when their
 * README.md marker is absent.
 */
#include "support/fixtures.h"

#include "support/temp_dir.h"

#include <QFileInfo>

#include <stdexcept>

namespace tunora::test {

bool sharedFixturesPresent() {
    // Checked once per process, so a folder that appears later goes unnoticed. The macro must be a
    // string literal, since it is joined to one here.
    static const bool present =
        QFileInfo(QStringLiteral(TUNORA_SHARED_FIXTURES "/README.md")).isFile();
    return present;
}

std::string sharedFixturesMissing() {
    return "the recorded answers are absent: TUNORA_SHARED_FIXTURES (" TUNORA_SHARED_FIXTURES
           ") holds no README.md; configure with -DTUNORA_SHARED_FIXTURES=<folder> to run this "
           "test";
}

QString sharedFixture(const QString& relativePath) {
    if (!sharedFixturesPresent()) {
        throw std::runtime_error(sharedFixturesMissing());
    }
    return QStringLiteral(TUNORA_SHARED_FIXTURES "/") + relativePath;
}

QString testData(const QString& relativePath) {
    return QStringLiteral(TUNORA_TEST_DATA "/") + relativePath;
}

QByteArray readFixture(const QString& path) { return readFile(path); }

}  // namespace tunora::test
