#include "platform/fs/random_access_file.h"

#include "support/temp_dir.h"

#include <QProcess>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace tunora {
namespace {

// Runs `flock -n FILE true` in another process: true when it got the lock.
bool otherProcessCanLock(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")});
    EXPECT_TRUE(p.waitForFinished(10000));
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(RandomAccessFile, PositionedWritesReadsAndTruncation) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("box.bin"));
    RandomAccessFile f(path, RandomAccessFile::Mode::ReadWrite);
    EXPECT_EQ(f.length(), 0);
    f.writeAt(0, "hello world");
    f.writeAt(6, "there");
    EXPECT_EQ(f.readAt(0, 100), QByteArray("hello there"));
    EXPECT_EQ(f.readAt(6, 3), QByteArray("the"));
    EXPECT_EQ(f.readAt(50, 10), QByteArray());
    f.truncate(5);
    EXPECT_EQ(f.length(), 5);
    f.writeAt(8, "!");  // past the end leaves a hole of zero bytes
    EXPECT_EQ(f.readAt(0, 100), QByteArray("hello\0\0\0!", 9));
    f.sync();

    // Opening again without truncation keeps the content; with it, empties it.
    EXPECT_EQ(RandomAccessFile(path, RandomAccessFile::Mode::ReadWrite).length(), 9);
    EXPECT_EQ(RandomAccessFile(path, RandomAccessFile::Mode::ReadWriteTruncate).length(), 0);
}

// Starting the write-back is a hint only: the content stays as written, and
// ranges past the end or after the file's close are ignored, not thrown.
TEST(RandomAccessFile, StartingWriteBackLeavesTheContentAsWritten) {
    test::TempDir dir;
    RandomAccessFile f(dir.file(QStringLiteral("copy.bin")),
                       RandomAccessFile::Mode::ReadWriteTruncate);
    const QByteArray bytes(200000, 'x');
    f.writeAt(0, bytes);
    f.startWriteBack(0, 100000);
    f.startWriteBack(100000, 500000);
    f.sync();
    EXPECT_EQ(f.readAt(0, 300000), bytes);
    f.close();
    f.startWriteBack(0, 10);
}

// Pieces go out one after another, empty ones included, also more of them
// than one gathering write takes.
TEST(RandomAccessFile, GatheringWritesLayThePiecesEndToEnd) {
    test::TempDir dir;
    RandomAccessFile f(dir.file(QStringLiteral("pieces.bin")), RandomAccessFile::Mode::ReadWrite);
    f.writeAt(0, "0123456789");
    const std::vector<QByteArrayView> few = {"ab", "", "cde", "f"};
    f.writeAt(3, few);
    EXPECT_EQ(f.readAt(0, 100), QByteArray("012abcdef9"));
    std::vector<QByteArray> bytes;
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        bytes.push_back(QByteArray::number(i) + ',');
        expected += bytes.back();
    }
    const std::vector<QByteArrayView> many(bytes.begin(), bytes.end());
    f.writeAt(10, many);
    EXPECT_EQ(f.readAt(10, expected.size() + 1), expected);

    // Pieces and texts of more than one call's worth, some cut between calls.
    QByteArray big(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = char('a' + i % 23);
    }
    const std::vector<QByteArrayView> large = {QByteArrayView(big).first(1024 * 1024 - 3),
                                               QByteArrayView(big).sliced(1024 * 1024 - 3, 5),
                                               QByteArrayView(big).sliced(1024 * 1024 + 2)};
    f.writeAt(1, large);
    EXPECT_EQ(f.readAt(0, big.size() + 2), '0' + big);
    std::reverse(big.begin(), big.end());
    f.writeAt(1, QByteArrayView(big));
    EXPECT_EQ(f.readAt(0, big.size() + 2), '0' + big);
}

TEST(RandomAccessFile, ExclusiveLockKeepsOutOthersUntilClosed) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("box.lock"));
    RandomAccessFile holder(path, RandomAccessFile::Mode::ReadWriteTruncate);
    ASSERT_TRUE(holder.tryLockExclusive());

    RandomAccessFile second(path, RandomAccessFile::Mode::ReadWrite);
    EXPECT_FALSE(second.tryLockExclusive());
    EXPECT_FALSE(otherProcessCanLock(path));

    holder.close();
    EXPECT_TRUE(second.tryLockExclusive());
    second.close();
    EXPECT_TRUE(otherProcessCanLock(path));
}

TEST(RandomAccessFile, FailuresNameThePathAndReason) {
    test::TempDir dir;
    const QString missing = dir.file(QStringLiteral("missing/none.bin"));
    try {
        RandomAccessFile f(missing, RandomAccessFile::Mode::Read);
        FAIL() << "opened a missing file";
    } catch (const FileSystemError& e) {
        EXPECT_TRUE(e.message().contains(missing));
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }
    EXPECT_NO_THROW(deleteFile(missing));
    EXPECT_THROW(renameFile(missing, dir.file(QStringLiteral("x"))), FileSystemError);
}

TEST(RandomAccessFile, RenameReplacesTheTarget) {
    test::TempDir dir;
    const QString a = dir.file(QStringLiteral("a"));
    const QString b = dir.file(QStringLiteral("sub/b"));
    createFolders(dir.file(QStringLiteral("sub")));
    test::writeFile(a, "new");
    test::writeFile(b, "old content");
    renameFile(a, b);
    syncFolder(dir.file(QStringLiteral("sub")));
    EXPECT_FALSE(fileExists(a));
    EXPECT_EQ(test::readFile(b), QByteArray("new"));
}

}  // namespace
}  // namespace tunora
