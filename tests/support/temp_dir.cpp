/*
 * Makes a test's scratch folder under the system's temporary path and handles whole files by path;
 * a folder or file that cannot be made or opened throws std::runtime_error, which ends the test.
 */
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tunora::test {

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/tunora-test-XXXXXX")) {
    if (!dir_.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = dir_.path();
}

QString TempDir::file(const QString& name) const { return dir_.filePath(name); }

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Truncating drops what an earlier, longer file held, and a short write counts as a failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return f.readAll();
}

}  // namespace tunora::test
