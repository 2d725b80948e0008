#include "larder/backend/vm/storage_backend_vm.h"

#include "larder/binary/binary_writer_impl.h"
#include "larder/binary/frame_helper.h"
#include "larder/box/keystore.h"
#include "larder/io/buffered_file_reader.h"
#include "larder/io/buffered_file_writer.h"
#include "larder/io/frame_io_helper.h"
#include "larder/larder_error.h"
#include "larder/util/larder_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>

namespace tunora::larder {

namespace {

// The box file's path without its ".larder".
QString stemOf(const QString& boxPath) {
    static const QString box = QStringLiteral(".larder");
    return boxPath.endsWith(box) ? boxPath.chopped(box.size()) : boxPath;
}

LarderError unexpectedEof() { return LarderError(QStringLiteral("Could not compact box: Unexpected EOF.")); }

// Runs every step, then throws the first failure.
class FirstFailure {
public:
    template <typename F>
    void attempt(F&& step) {
        try {
            step();
        } catch (...) {
            if (!error_) {
                error_ = std::current_exception();
            }
        }
    }
    void rethrow() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    std::exception_ptr error_;
};

}  // namespace

StorageBackendVm::StorageBackendVm(QString boxPath, QString lockPath)
    : boxPath_(std::move(boxPath)), lockPath_(std::move(lockPath)), compactionPath_(compactionPathOf(boxPath_)) {}

StorageBackendVm::~StorageBackendVm() { release(); }

void StorageBackendVm::checkOpen() const {
    if (released_) {
        throw LarderError(QStringLiteral("Box has already been closed."));
    }
}

void StorageBackendVm::release() noexcept {
    if (copying_) {
        // The compaction file must not be written once the box is let go.
        copying_->join();
    }
    try {
        closeFiles();
    } catch (const std::exception& e) {
        larderLog().warning(
            QStringLiteral("Releasing the box file %1 failed: %2").arg(boxPath_, QString::fromUtf8(e.what())));
    }
}

QString StorageBackendVm::compactionPathOf(const QString& boxPath) {
    return stemOf(boxPath) + QStringLiteral(".larderc");
}

void StorageBackendVm::lock() {
    lockRaf_ = RandomAccessFile(lockPath_, RandomAccessFile::Mode::ReadWriteTruncate);
    if (!lockRaf_.tryLockExclusive()) {
        lockRaf_.close();
        throw LarderError(QStringLiteral("The box is open elsewhere: its lock file \"%1\" is locked.").arg(lockPath_));
    }
    holdsLock_ = true;
}

void StorageBackendVm::open() {
    readRaf_ = RandomAccessFile(boxPath_, RandomAccessFile::Mode::Read);
    writeRaf_ = RandomAccessFile(boxPath_, RandomAccessFile::Mode::ReadWrite);
    writeOffset_ = writeRaf_.length();
}

Task<> StorageBackendVm::initialize(const TypeRegistry& registry, Keystore& keystore) {
    return sync_.syncReadWrite([this, &registry, &keystore] { return load(&registry, &keystore); });
}

Task<> StorageBackendVm::load(const TypeRegistry* registry, Keystore* keystore) {
    registry_ = registry;
    QString undecodable;
    const std::int64_t stop = FrameIoHelper::framesFromFile(readRaf_, *keystore, *registry, &undecodable);
    if (stop == -1) {
        co_return;
    }
    const std::int64_t cut = writeOffset_ - stop;
    writeOffset_ = stop;
    tailToCut_ = true;
    if (undecodable.isEmpty() && FrameHelper::cutShort(readRaf_.readAt(stop, std::min<std::int64_t>(cut, 4)), cut)) {
        // The ordinary end of an append the process did not live to finish:
        // nothing in it was ever reported written.
        larderLog().info(QStringLiteral("Cutting off the unfinished last frame of %1: the %2 bytes "
                                        "from offset %3 on.")
                             .arg(boxPath_)
                             .arg(cut)
                             .arg(stop));
    } else {
        const QString why =
            undecodable.isEmpty() ? QStringLiteral("damaged") : QStringLiteral("undecodable (%1)").arg(undecodable);
        larderLog().warning(QStringLiteral("Recovering corrupted box. %1: the frame at offset %2 is %3; "
                                           "cutting off the %4 bytes from there on.")
                                .arg(boxPath_)
                                .arg(stop)
                                .arg(why)
                                .arg(cut));
        tailToKeep_ = true;
    }
    try {
        cutPendingTail();
    } catch (const std::exception& e) {
        // The box opens all the same: its frames are in memory, and its
        // writes wait until the tail has been kept and cut.
        larderLog().error(QStringLiteral("The %1 tail of %2 could not be %3 yet: %4")
                              .arg(tailToKeep_ ? QStringLiteral("damaged") : QStringLiteral("unfinished"), boxPath_,
                                   tailToKeep_ ? QStringLiteral("kept aside and cut") : QStringLiteral("cut"),
                                   QString::fromUtf8(e.what())));
    }
    co_return;
}

Task<> StorageBackendVm::writeFrames(EncodedFrames batch) {
    const ReadWriteSync::WriteTurn turn = sync_.writeTurn();
    // Locals end with the body, before the awaiting writer resumes; the
    // parameter only with the frame, later. The box reuses the bytes' writer
    // once nothing holds it.
    const EncodedFrames appending = std::move(batch);
    co_await turn.wait();
    appendFrames(appending);
}

void StorageBackendVm::appendFrames(const EncodedFrames& batch) {
    if (!registry_) {
        throw ProgramError(QStringLiteral("StorageBackendVm: writeFrames before initialize"));
    }
    const std::vector<FramePtr>& frames = batch.frames;
    checkOpen();
    cutPendingTail();
    try {
        if (const std::optional<QByteArrayView> bytes = batch.bytes->oneBlock()) {
            writeRaf_.writeAt(writeOffset_, *bytes);
        } else {
            writeRaf_.writeAt(writeOffset_, batch.bytes->pieces());
        }
    } catch (...) {
        cutBackAfterFailure();
        throw;
    }
    for (const FramePtr& frame : frames) {
        frame->setOffset(writeOffset_);
        writeOffset_ += *frame->length();
    }
}

void StorageBackendVm::cutBackAfterFailure() {
    tailToCut_ = true;
    try {
        cutPendingTail();
        return;
    } catch (const std::exception& e) {
        larderLog().warning(QStringLiteral("Cutting back the failed append of %1 failed: %2")
                                .arg(boxPath_, QString::fromUtf8(e.what())));
    }
    try {
        // A length of 0 where the batch begins ends the walk of any later
        // open there, even if this process ends before a cut succeeds.
        static constexpr char zeros[4] = {};
        writeRaf_.writeAt(writeOffset_, QByteArrayView(zeros, sizeof zeros));
    } catch (const std::exception& e) {
        larderLog().warning(QStringLiteral("Marking the failed append of %1 as damaged failed: %2")
                                .arg(boxPath_, QString::fromUtf8(e.what())));
    }
}

void StorageBackendVm::cutPendingTail() {
    if (tailToKeep_) {
        keepDamagedTail();
        tailToKeep_ = false;
    }
    if (tailToCut_) {
        writeRaf_.truncate(writeOffset_);
        tailToCut_ = false;
    }
}

QString StorageBackendVm::damagedTailPathOf(const QString& boxPath, const QDateTime& at) {
    return stemOf(boxPath) + QStringLiteral(".damaged-tail-") +
           at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
}

void StorageBackendVm::keepDamagedTail() {
    const QByteArray tail = readRaf_.readAt(writeOffset_, readRaf_.length() - writeOffset_);
    const QString base = damagedTailPathOf(boxPath_, QDateTime::currentDateTimeUtc());
    QString path = base;
    for (int n = 2; fileExists(path); ++n) {
        path = base + QStringLiteral("-%1").arg(n);
    }
    try {
        RandomAccessFile out(path, RandomAccessFile::Mode::ReadWriteTruncate);
        out.writeAt(0, tail);
        out.sync();
        out.close();
        syncFolder(QFileInfo(boxPath_).absolutePath());
    } catch (...) {
        try {
            deleteFile(path);
        } catch (...) {
        }
        throw;
    }
    larderLog().warning(QStringLiteral("The %1 bytes cut from %2 at offset %3 are kept in %4.")
                            .arg(tail.size())
                            .arg(boxPath_)
                            .arg(writeOffset_)
                            .arg(path));
    removeOldDamagedTails();
}

QStringList StorageBackendVm::damagedTailsOf(const QString& boxPath) {
    const QFileInfo box(stemOf(boxPath));
    // Only names damagedTailPathOf() gives for this very box: another box's
    // name may begin with this one's.
    static const QRegularExpression kept(QStringLiteral("^\\.damaged-tail-(\\d{8}T\\d{6}\\.\\d{3}Z)(?:-(\\d+))?$"));
    struct Entry {
        QString time;
        int number;
        QString path;
    };
    std::vector<Entry> entries;
    const QString stem = box.fileName();
    const QDir folder = box.absoluteDir();
    for (const QString& name : folder.entryList({stem + QStringLiteral(".damaged-tail-*")}, QDir::Files)) {
        if (!name.startsWith(stem)) {
            continue;
        }
        const QRegularExpressionMatch match = kept.match(QStringView(name).sliced(stem.size()));
        if (match.hasMatch()) {
            entries.push_back(
                {match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1, folder.filePath(name)});
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time < b.time : a.number < b.number; });
    QStringList paths;
    for (const Entry& entry : entries) {
        paths << entry.path;
    }
    return paths;
}

void StorageBackendVm::removeOldDamagedTails() {
    QStringList paths;
    try {
        paths = damagedTailsOf(boxPath_);
    } catch (const std::exception& e) {
        larderLog().warning(QStringLiteral("Listing the damaged tails kept of %1 failed: %2")
                                .arg(boxPath_, QString::fromUtf8(e.what())));
        return;
    }
    for (qsizetype i = 0; i + kKeptDamagedTails < paths.size(); ++i) {
        try {
            deleteFile(paths[i]);
        } catch (const std::exception& e) {
            larderLog().warning(QStringLiteral("Removing the old damaged tail %1 failed: %2")
                                    .arg(paths[i], QString::fromUtf8(e.what())));
        }
    }
}

Task<> StorageBackendVm::clear() {
    return sync_.syncReadWrite([this] { return clearNow(); });
}

Task<> StorageBackendVm::clearNow() {
    checkOpen();
    cutPendingTail();
    writeRaf_.truncate(0);
    writeOffset_ = 0;
    tailToCut_ = false;
    co_return;
}

Task<> StorageBackendVm::close() {
    return sync_.syncReadWrite([this] { return closeNow(); });
}

Task<> StorageBackendVm::closeNow() {
    closeFiles();
    co_return;
}

void StorageBackendVm::closeFiles() {
    released_ = true;
    FirstFailure failure;
    // The tail of a failed append goes now, or it would load at the next
    // open. A damaged tail not yet kept aside stays: the next open finds it
    // again.
    if (writeRaf_.isOpen() && !tailToKeep_) {
        failure.attempt([&] { cutPendingTail(); });
    }
    failure.attempt([&] { readRaf_.close(); });
    failure.attempt([&] { writeRaf_.close(); });
    if (holdsLock_) {
        // Deleted while still locked: once the lock is released the file may
        // be another opener's.
        failure.attempt([&] { deleteFile(lockPath_); });
        holdsLock_ = false;
    }
    failure.attempt([&] { lockRaf_.close(); });
    failure.rethrow();
}

Task<> StorageBackendVm::compact(const Keystore& keystore) {
    if (compactionScheduled_) {
        co_return;
    }
    compactionScheduled_ = true;
    // Cleared however the compaction ends: after a failure, the next trigger
    // or compact() tries again.
    struct Unschedule {
        bool& scheduled;
        ~Unschedule() { scheduled = false; }
    } unschedule{compactionScheduled_};
    co_await sync_.syncReadWrite([this, &keystore] { return compactNow(&keystore); });
}

Task<> StorageBackendVm::compactNow(const Keystore* keystore) {
    checkOpen();
    cutPendingTail();
    // Every frame the file must keep: the live frames already written, and
    // the written frames that a pending write would put back if its append
    // failed. Frames still waiting for their append (offset -1) land after
    // the compaction.
    std::vector<FramePtr> frames;
    std::unordered_set<const Frame*> taken;
    auto take = [&](const FramePtr& frame) {
        if (frame && frame->offset() >= 0 && taken.insert(frame.get()).second) {
            frames.push_back(frame);
        }
    };
    for (const FramePtr& frame : keystore->frames()) {
        take(frame);
    }
    for (const KeyTransaction& pending : keystore->transactions()) {
        for (const auto& entry : pending.deleted) {
            take(entry.second);
        }
    }
    std::sort(frames.begin(), frames.end(),
              [](const FramePtr& a, const FramePtr& b) { return a->offset() < b->offset(); });
    std::vector<Span> spans;
    spans.reserve(frames.size());
    for (const FramePtr& frame : frames) {
        if (!frame->length()) {
            throw ProgramError(QStringLiteral("Compaction: a frame of %1 has no length").arg(boxPath_));
        }
        spans.push_back({frame->offset(), *frame->length()});
    }

    // The copy and its sync, the slow part, run off the loop: the read and
    // write turns this holds keep every append, clear and close of the box
    // waiting meanwhile, and release() waits for the copy to end.
    copying_ = std::make_unique<WorkerThread>(
        [box = boxPath_, out = compactionPath_, spans = std::move(spans)] { writeCompactionFile(box, out, spans); });
    {
        Task<> copied = copying_->finished();
        co_await std::move(copied);
    }
    copying_.reset();
    // Released while the copy ran: the files are no longer this box's to
    // replace (a later opener may hold them).
    checkOpen();

    // From here on the box file is replaced. Whatever fails, the box is
    // reopened on the file that now holds it, and the failure is reported.
    std::exception_ptr error;
    bool renamed = false;
    // The file system frees the replaced file's extents when its last
    // descriptor closes, which without this one would be inside the
    // rename. Held across it, that descriptor is closed on a worker.
    const int replaced = ::open(QFile::encodeName(boxPath_).constData(), O_RDONLY | O_CLOEXEC);
    try {
        readRaf_.close();
        writeRaf_.close();
        renameFile(compactionPath_, boxPath_);
        renamed = true;
        syncFolder(QFileInfo(boxPath_).absolutePath());
    } catch (...) {
        error = std::current_exception();
    }
    try {
        open();
    } catch (...) {
        if (!error) {
            error = std::current_exception();
        }
    }
    if (replaced >= 0) {
        // A previous release ends first: the assignment joins it.
        releasing_ = std::make_unique<WorkerThread>([replaced] { ::close(replaced); });
    }
    if (renamed) {
        std::int64_t offset = 0;
        for (const FramePtr& frame : frames) {
            frame->setOffset(offset);
            offset += *frame->length();
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
    co_return;
}

void StorageBackendVm::writeCompactionFile(const QString& boxPath, const QString& compactionPath,
                                           const std::vector<Span>& spans) {
    RandomAccessFile in(boxPath, RandomAccessFile::Mode::Read);
    RandomAccessFile out(compactionPath, RandomAccessFile::Mode::ReadWriteTruncate);
    BufferedFileReader reader(in);
    BufferedFileWriter writer(out);
    // The copy's pages are sent to the disk while the rest is copied, so the
    // sync at the end waits only for the last of them.
    constexpr std::int64_t kWriteBackStep = std::int64_t(1) << 20;
    std::int64_t sentOut = 0;
    for (const Span& span : spans) {
        const std::int64_t gap = span.offset - reader.offset();
        if (gap < 0) {
            throw ProgramError(QStringLiteral("Compaction: the frames of %1 overlap").arg(boxPath));
        }
        // Dead frames between live ones are skipped without being read.
        reader.skip(gap);
        const std::int64_t length = span.length;
        if (reader.remaining() < length && reader.loadBytes(length) < length) {
            throw unexpectedEof();
        }
        writer.write(reader.viewBytes(length));
        if (writer.written() - sentOut >= kWriteBackStep) {
            out.startWriteBack(sentOut, writer.written() - sentOut);
            sentOut = writer.written();
        }
    }
    writer.flush();
    out.sync();
    out.close();
}

}  // namespace tunora::larder
