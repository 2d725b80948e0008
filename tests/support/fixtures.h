#pragma once

// Test data: the recorded real answers shared by all projects, and this
// project's own small fixtures under tests/data.

#include <QByteArray>
#include <QString>

namespace tunora::test {

// The path of a recorded answer, e.g. sharedFixture("music/….json").
QString sharedFixture(const QString& relativePath);
// The path of one of our own fixtures under tests/data.
QString testData(const QString& relativePath);
// The bytes of a fixture; throws std::runtime_error when it cannot be read.
QByteArray readFixture(const QString& path);

}  // namespace tunora::test
