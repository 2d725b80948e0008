#pragma once

// Test data: the recorded real answers shared by all projects, and this
// project's own small fixtures under tests/data.
//
// The recorded answers live outside the tree, in the folder named by the
// CMake cache value TUNORA_SHARED_FIXTURES. A test that reads them starts
// with TUNORA_NEED_SHARED_FIXTURES(), which skips it, saying why, when the
// folder is absent (CI configures with TUNORA_REQUIRE_SHARED_FIXTURES, so
// there it can never be absent).

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace tunora::test {

// Whether the folder of recorded answers is there.
bool sharedFixturesPresent();
// Why the tests of recorded answers are skipped: names the cache value.
std::string sharedFixturesMissing();

// The path of a recorded answer, e.g. sharedFixture("music/….json");
// throws std::runtime_error (naming the cache value) when the folder is absent.
QString sharedFixture(const QString& relativePath);
// The path of one of our own fixtures under tests/data.
QString testData(const QString& relativePath);
// The bytes of a fixture; throws std::runtime_error when it cannot be read.
QByteArray readFixture(const QString& path);

}  // namespace tunora::test

#define TUNORA_NEED_SHARED_FIXTURES()                                \
    do {                                                             \
        if (!::tunora::test::sharedFixturesPresent()) {              \
            GTEST_SKIP() << ::tunora::test::sharedFixturesMissing(); \
        }                                                            \
    } while (false)
