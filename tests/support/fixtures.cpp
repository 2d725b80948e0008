#include "support/fixtures.h"

#include "support/temp_dir.h"

namespace tunora::test {

QString sharedFixture(const QString& relativePath) {
    return QStringLiteral(TUNORA_SHARED_FIXTURES "/") + relativePath;
}

QString testData(const QString& relativePath) { return QStringLiteral(TUNORA_TEST_DATA "/") + relativePath; }

QByteArray readFixture(const QString& path) { return readFile(path); }

}  // namespace tunora::test
