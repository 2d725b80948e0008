// The store on real files beside SQLite (WAL journal, synchronous=NORMAL,
// one transaction per put) and LevelDB (no sync) doing the same work in one
// run, values stored as blobs in the store's own encoding:
//   - open: a box of 10k song item maps of about 1 KB, read into memory
//     (the peers: open and decode every row into a map), on a clean heap and
//     on a heap churned first by building and freeing a large tree;
//   - put latency: one awaited put at a time (SQLite: one INSERT OR REPLACE
//     per transaction; LevelDB: one Put);
//   - putAll throughput: one batch of 10k records (SQLite: one transaction;
//     LevelDB: one WriteBatch, kept from run to run as a program writing
//     batches keeps it: grown anew each time, its 10 MB buffer would cost
//     more in page faults than LevelDB spends writing it);
//   the peers encode each value with one writer, reused, and store its bytes
//   without a copy of their own;
//   open, put and putAll give the medians of runs taken in turns, each put
//   and putAll run into an empty box, table or database of its own;
//   - compaction of a 50 MB box file of which 80% are superseded frames
//     (SQLite: VACUUM of a 50 MB database of which 80% was deleted), with the
//     peak memory it adds, measured in a fresh process for each; beside it
//     the floor any compaction stands on, what `cp` and `sync` of a file
//     holding only the live bytes do: copy_file_range into a new file, then
//     fsync it.
//
//   bench_larder_store [FOLDER]     (a temporary folder by default)

#include "larder_records.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/binary/binary_writer_impl.h"
#include "larder/larder.h"
#include "platform/core/heap.h"
#include "platform/fs/random_access_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tunora;
using namespace tunora::larder;
using tunora::bench::songRecord;
using tunora::bench::videoId;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the loop until the task ends; rethrows its failure.
template <typename T>
T wait(Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [](Task<T> t, std::optional<T>& out, std::exception_ptr& err,
                     bool& flag) -> Task<> {
        try {
            out.emplace(co_await std::move(t));
        } catch (...) {
            err = std::current_exception();
        }
        flag = true;
    };
    Task<> outer = runner(std::move(task), result, error, done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

Task<bool> asBool(Task<> task) {
    co_await std::move(task);
    co_return true;
}

void waitVoid(Task<> task) { wait(asBool(std::move(task))); }

struct Records {
    std::vector<QString> keys;
    std::vector<Value> values;

    BoxEntries entries() const {
        BoxEntries out;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out.emplace_back(keys[i], values[i]);
        }
        return out;
    }
};

Records makeRecords(int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Records r;
    for (int i = 0; i < count; ++i) {
        r.keys.push_back(videoId(rng));
        r.values.push_back(songRecord(rng, i));
    }
    return r;
}

QByteArray encode(const TypeRegistry& registry, const Value& value) {
    BinaryWriterImpl writer(registry);
    writer.write(value);
    return QByteArray(writer.toBytes().data(), writer.toBytes().size());
}

// Encodes values one after the other into one writer, as the peers do in
// their timed loops; each result is valid until the next call.
class ValueEncoder {
  public:
    explicit ValueEncoder(const TypeRegistry& registry) : writer_(registry) {}
    QByteArrayView operator()(const Value& value) {
        writer_.clear();
        writer_.write(value);
        return writer_.toBytes();
    }

  private:
    BinaryWriterImpl writer_;
};

// ---- SQLite -------------------------------------------------------------

class Sqlite {
  public:
    explicit Sqlite(const QString& path) {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("CREATE TABLE IF NOT EXISTS box (k TEXT PRIMARY KEY, v BLOB)");
    }
    ~Sqlite() {
        for (sqlite3_stmt* s : statements_) {
            sqlite3_finalize(s);
        }
        sqlite3_close(db_);
    }
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "sqlite error";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        statements_.push_back(s);
        return s;
    }
    // Runs the statement with the key (and the blob, when given) bound.
    void run(sqlite3_stmt* statement, const QString& key, const QByteArrayView* blob = nullptr) {
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(statement, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (blob) {
            sqlite3_bind_blob(statement, 2, blob->constData(), int(blob->size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        sqlite3_reset(statement);
    }
    void put(sqlite3_stmt* insert, const QString& key, QByteArrayView blob) {
        run(insert, key, &blob);
    }

  private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

constexpr const char* kInsert = "INSERT OR REPLACE INTO box (k, v) VALUES (?, ?)";

// ---- LevelDB ------------------------------------------------------------

class LevelDb {
  public:
    explicit LevelDb(const QString& path) {
        leveldb::Options options;
        options.create_if_missing = true;
        leveldb::DB* db = nullptr;
        check(leveldb::DB::Open(options, QFile::encodeName(path).toStdString(), &db));
        db_.reset(db);
    }
    static void check(const leveldb::Status& status) {
        if (!status.ok()) {
            throw std::runtime_error(status.ToString());
        }
    }
    static leveldb::Slice slice(QByteArrayView bytes) {
        return {bytes.data(), std::size_t(bytes.size())};
    }
    void put(const QString& key, QByteArrayView blob) {
        check(db_->Put(leveldb::WriteOptions(), slice(key.toUtf8()), slice(blob)));
    }
    void write(leveldb::WriteBatch& batch) { check(db_->Write(leveldb::WriteOptions(), &batch)); }
    leveldb::DB& db() { return *db_; }

  private:
    std::unique_ptr<leveldb::DB> db_;
};

// ---- figures ------------------------------------------------------------

struct Row {
    double larder;
    double sqlite;
    double leveldb;
};

// The ratios say how many times better the store is than each peer.
void printRow(const char* what, const char* unit, Row r, bool lowerIsBetter) {
    const auto ratio = [&](double peer) {
        return lowerIsBetter ? peer / r.larder : r.larder / peer;
    };
    std::printf("%-44s %12.2f %12.2f %12.2f %-10s %7.2fx %7.2fx\n", what, r.larder, r.sqlite,
                r.leveldb, unit, ratio(r.sqlite), ratio(r.leveldb));
}

// Builds and frees a tree of about 100 MB of small maps, lists and texts of
// many sizes, freeing half of it out of order first, so that what runs next
// meets a heap of scattered free chunks as a long-running program's is.
void churnHeap() {
    std::mt19937 rng(99);
    std::vector<Value> halves[2];
    for (int i = 0; i < 200000; ++i) {
        Map m;
        for (int k = 0; k < int(rng() % 12); ++k) {
            m.insert(QStringLiteral("k%1").arg(k), QString(int(rng() % 120), QLatin1Char('x')));
        }
        List l;
        for (int k = 0; k < int(rng() % 6); ++k) {
            l.append(QString(int(rng() % 40), QLatin1Char('y')));
        }
        m.insert(QStringLiteral("list"), l);
        halves[rng() % 2].push_back(std::move(m));
    }
    halves[0].clear();
    halves[1].clear();
}

// The medians of `runs` runs of each, in seconds, taken in turns after one
// run of each that warms the allocator and the page cache: no store meets a
// heap shaped by many runs of another. `before` runs untimed before each run.
template <typename A, typename B, typename C, typename Before>
Row medianSeconds(int runs, A&& larder, B&& sqlite, C&& leveldb, Before&& before) {
    larder();
    sqlite();
    leveldb();
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> c;
    for (int i = 0; i < runs; ++i) {
        before();
        a.push_back(larder());
        before();
        b.push_back(sqlite());
        before();
        c.push_back(leveldb());
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(a), median(b), median(c)};
}

template <typename A, typename B, typename C, typename Before>
Row medianMs(A&& larder, B&& sqlite, C&& leveldb, Before&& before) {
    const Row s = medianSeconds(11, larder, sqlite, leveldb, before);
    return {s.larder * 1e3, s.sqlite * 1e3, s.leveldb * 1e3};
}

struct OpenRows {
    Row clean;
    Row churned;
};

OpenRows openTimes(const QString& folder, const Records& records, const TypeRegistry& registry) {
    {
        LarderImpl larder;
        larder.init(folder);
        auto box = wait(larder.openBox(QStringLiteral("open")));
        waitVoid(box->putAll(records.entries()));
        waitVoid(box->close());
    }
    {
        Sqlite db(folder + QStringLiteral("/open.sqlite"));
        sqlite3_stmt* insert = db.prepare(kInsert);
        db.exec("BEGIN");
        for (std::size_t i = 0; i < records.keys.size(); ++i) {
            db.put(insert, records.keys[i], encode(registry, records.values[i]));
        }
        db.exec("COMMIT");
    }
    {
        LevelDb db(folder + QStringLiteral("/open.leveldb"));
        leveldb::WriteBatch batch;
        for (std::size_t i = 0; i < records.keys.size(); ++i) {
            batch.Put(LevelDb::slice(records.keys[i].toUtf8()),
                      LevelDb::slice(encode(registry, records.values[i])));
        }
        db.write(batch);
    }
    const auto openLarder = [&] {
        LarderImpl larder;
        larder.init(folder);
        const auto start = Clock::now();
        auto box = wait(larder.openBox(QStringLiteral("open")));
        const double seconds = secondsSince(start);
        if (box->length() != qsizetype(records.keys.size())) {
            throw std::runtime_error("the box lost records");
        }
        waitVoid(box->close());
        return seconds;
    };
    const auto openSqlite = [&] {
        const auto start = Clock::now();
        Sqlite db(folder + QStringLiteral("/open.sqlite"));
        sqlite3_stmt* select = db.prepare("SELECT k, v FROM box");
        std::map<Key, Value, KeyLess> loaded;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const int kn = sqlite3_column_bytes(select, 0);
            const auto* v = static_cast<const char*>(sqlite3_column_blob(select, 1));
            const int vn = sqlite3_column_bytes(select, 1);
            BinaryReaderImpl reader(QByteArrayView(v, vn), registry);
            loaded.emplace(QString::fromUtf8(k, kn), reader.read());
        }
        const double seconds = secondsSince(start);
        if (loaded.size() != records.keys.size()) {
            throw std::runtime_error("SQLite lost records");
        }
        return seconds;
    };
    const auto openLevelDb = [&] {
        const auto start = Clock::now();
        LevelDb db(folder + QStringLiteral("/open.leveldb"));
        std::map<Key, Value, KeyLess> loaded;
        std::unique_ptr<leveldb::Iterator> it(db.db().NewIterator(leveldb::ReadOptions()));
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            const leveldb::Slice k = it->key();
            const leveldb::Slice v = it->value();
            BinaryReaderImpl reader(QByteArrayView(v.data(), qsizetype(v.size())), registry);
            loaded.emplace(QString::fromUtf8(k.data(), qsizetype(k.size())), reader.read());
        }
        LevelDb::check(it->status());
        const double seconds = secondsSince(start);
        if (loaded.size() != records.keys.size()) {
            throw std::runtime_error("LevelDB lost records");
        }
        return seconds;
    };
    const Row clean = medianMs(openLarder, openSqlite, openLevelDb, [] {});
    const Row churned = medianMs(openLarder, openSqlite, openLevelDb, churnHeap);
    return {clean, churned};
}

Task<> putEach(std::shared_ptr<Box> box, const Records* records) {
    for (std::size_t i = 0; i < records->keys.size(); ++i) {
        Task<> put = box->put(records->keys[i], records->values[i]);
        co_await std::move(put);
    }
}

// A name not given before in this run, so that every put and putAll run
// writes into a box, table or database of its own and starts from empty.
QString fresh(const char* stem) {
    static int run = 0;
    return QStringLiteral("%1-%2").arg(QLatin1String(stem)).arg(run++);
}

Row putLatency(const QString& folder, const Records& records, const TypeRegistry& registry) {
    const auto putLarder = [&] {
        LarderImpl larder;
        larder.init(folder);
        auto box = wait(larder.openBox(fresh("put")));
        const auto start = Clock::now();
        waitVoid(putEach(box, &records));
        const double seconds = secondsSince(start);
        waitVoid(box->close());
        return seconds;
    };
    ValueEncoder encode(registry);
    const auto putSqlite = [&] {
        Sqlite db(folder + QLatin1Char('/') + fresh("put") + QStringLiteral(".sqlite"));
        sqlite3_stmt* insert = db.prepare(kInsert);
        const auto start = Clock::now();
        for (std::size_t i = 0; i < records.keys.size(); ++i) {
            db.put(insert, records.keys[i], encode(records.values[i]));
        }
        return secondsSince(start);
    };
    const auto putLevelDb = [&] {
        LevelDb level(folder + QLatin1Char('/') + fresh("put") + QStringLiteral(".leveldb"));
        const auto start = Clock::now();
        for (std::size_t i = 0; i < records.keys.size(); ++i) {
            level.put(records.keys[i], encode(records.values[i]));
        }
        return secondsSince(start);
    };
    const Row s = medianSeconds(5, putLarder, putSqlite, putLevelDb, [] {});
    const double perPut = 1e6 / double(records.keys.size());
    return {s.larder * perPut, s.sqlite * perPut, s.leveldb * perPut};
}

Row putAllThroughput(const QString& folder, const Records& records, const TypeRegistry& registry) {
    const auto putAllLarder = [&] {
        LarderImpl larder;
        larder.init(folder);
        auto box = wait(larder.openBox(fresh("batch")));
        BoxEntries entries = records.entries();
        const auto start = Clock::now();
        waitVoid(box->putAll(std::move(entries)));
        const double seconds = secondsSince(start);
        waitVoid(box->close());
        return seconds;
    };
    ValueEncoder encode(registry);
    const auto putAllSqlite = [&] {
        Sqlite db(folder + QLatin1Char('/') + fresh("batch") + QStringLiteral(".sqlite"));
        sqlite3_stmt* insert = db.prepare(kInsert);
        const auto start = Clock::now();
        db.exec("BEGIN");
        for (std::size_t i = 0; i < records.keys.size(); ++i) {
            db.put(insert, records.keys[i], encode(records.values[i]));
        }
        db.exec("COMMIT");
        return secondsSince(start);
    };
    leveldb::WriteBatch batch;  // Clear() keeps its buffer
    const auto putAllLevelDb = [&] {
        LevelDb level(folder + QLatin1Char('/') + fresh("batch") + QStringLiteral(".leveldb"));
        batch.Clear();
        const auto start = Clock::now();
        for (std::size_t i = 0; i < records.keys.size(); ++i) {
            batch.Put(LevelDb::slice(records.keys[i].toUtf8()),
                      LevelDb::slice(encode(records.values[i])));
        }
        level.write(batch);
        return secondsSince(start);
    };
    const Row s = medianSeconds(5, putAllLarder, putAllSqlite, putAllLevelDb, [] {});
    const double n = double(records.keys.size());
    return {n / s.larder, n / s.sqlite, n / s.leveldb};
}

// ---- compaction, one fresh process per store ------------------------------

constexpr std::int64_t kCompactionFileBytes = 50'000'000;
constexpr int kLiveShare = 5;  // one frame in five stays live

std::int64_t procStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stoll(line.substr(prefix.size()));
        }
    }
    return -1;
}

// Forgets the peak so far: from here on VmHWM is the peak from now.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Writes a 50 MB box file directly: every key written five times over, so
// 80% of the frames are superseded. Gives the number of live keys.
int buildChurnedBox(const QString& folder, const TypeRegistry& registry) {
    std::mt19937 rng(7);
    std::vector<QString> keys;
    RandomAccessFile file(folder + QStringLiteral("/churn.larder"),
                          RandomAccessFile::Mode::ReadWriteTruncate);
    std::int64_t size = 0;
    int i = 0;
    while (size < kCompactionFileBytes) {
        BinaryWriterImpl writer(registry);
        for (int n = 0; n < 500; ++n, ++i) {
            if (i % kLiveShare == 0) {
                keys.push_back(
                    videoId(rng));  // every key's first frame, then four more of random keys
            }
            const QString& key =
                i % kLiveShare == 0 ? keys.back() : keys[std::size_t(rng() % keys.size())];
            writer.writeFrame(*Frame::value(key, songRecord(rng, i)));
        }
        file.writeAt(size, writer.toBytes());
        size += std::int64_t(writer.toBytes().size());
    }
    return int(keys.size());
}

void buildChurnedSqlite(const QString& folder, const TypeRegistry& registry) {
    std::mt19937 rng(7);
    Sqlite db(folder + QStringLiteral("/churn.sqlite"));
    sqlite3_stmt* insert = db.prepare(kInsert);
    db.exec("BEGIN");
    std::vector<QString> keys;
    for (int i = 0; i < 40000; ++i) {
        keys.push_back(videoId(rng));
        db.put(insert, keys.back(), encode(registry, songRecord(rng, i)));
    }
    db.exec("COMMIT");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db.exec("BEGIN");
    sqlite3_stmt* remove = db.prepare("DELETE FROM box WHERE k = ?");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i % kLiveShare != 0) {
            db.run(remove, keys[i]);
        }
    }
    db.exec("COMMIT");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// What `cp FROM TO && sync TO` costs, without starting the two programs: cp
// copies with copy_file_range where it can, falling back to read and write,
// and sync fsyncs the copy.
void copyAndSync(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
        throw std::runtime_error("cannot open the files of the copy");
    }
    struct stat info {};
    ::fstat(in, &info);
    std::int64_t left = info.st_size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(left), 0);
        if (n <= 0) {
            throw std::runtime_error("copy_file_range failed");
        }
        left -= n;
    }
    if (::fsync(out) != 0) {
        throw std::runtime_error("fsync failed");
    }
    ::close(out);
    ::close(in);
}

// In the child: compacts and prints "seconds peak-kB-added file-bytes-before file-bytes-after".
int compactionChild(const QString& store, const QString& folder) {
    const auto fileSize = [&](const char* name) {
        return QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).size();
    };
    if (store == QLatin1String("larder")) {
        LarderImpl larder;
        larder.init(folder);
        auto box = wait(larder.openBox(QStringLiteral("churn")));
        const std::int64_t before = fileSize("churn.larder");
        const std::int64_t rss = procStatusKb("VmRSS");
        resetPeakMemory();
        const auto start = Clock::now();
        waitVoid(box->compact());
        const double seconds = secondsSince(start);
        std::printf(
            "%.6f %lld %lld %lld\n", seconds, static_cast<long long>(procStatusKb("VmHWM") - rss),
            static_cast<long long>(before), static_cast<long long>(fileSize("churn.larder")));
        waitVoid(box->close());
    } else if (store == QLatin1String("copy")) {
        // Run after the store's compaction: its box file holds the live bytes.
        const QString copy = folder + QStringLiteral("/live-copy.larder");
        const std::int64_t before = fileSize("churn.larder");
        const std::int64_t rss = procStatusKb("VmRSS");
        resetPeakMemory();
        const auto start = Clock::now();
        copyAndSync(folder + QStringLiteral("/churn.larder"), copy);
        const double seconds = secondsSince(start);
        std::printf(
            "%.6f %lld %lld %lld\n", seconds, static_cast<long long>(procStatusKb("VmHWM") - rss),
            static_cast<long long>(before), static_cast<long long>(fileSize("live-copy.larder")));
        QFile::remove(copy);
    } else {
        Sqlite db(folder + QStringLiteral("/churn.sqlite"));
        const std::int64_t before = fileSize("churn.sqlite");
        const std::int64_t rss = procStatusKb("VmRSS");
        resetPeakMemory();
        const auto start = Clock::now();
        db.exec("VACUUM");
        const double seconds = secondsSince(start);
        std::printf(
            "%.6f %lld %lld %lld\n", seconds, static_cast<long long>(procStatusKb("VmHWM") - rss),
            static_cast<long long>(before), static_cast<long long>(fileSize("churn.sqlite")));
    }
    return 0;
}

struct CompactionFigures {
    double seconds;
    double peakMb;
    double beforeMb;
    double afterMb;
};

CompactionFigures runCompactionChild(const char* store, const QString& folder) {
    // Each starts on a file system with nothing left to write back: the
    // files built just before (100 MB of them) would otherwise be written
    // out under whichever runs first, and its syncs would wait for them.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    if (folderFd < 0 || ::syncfs(folderFd) != 0) {
        throw std::runtime_error("cannot sync the bench's file system");
    }
    ::close(folderFd);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--compaction"), QLatin1String(store), folder});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        throw std::runtime_error("the compaction child failed: " +
                                 child.readAllStandardError().toStdString());
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4) {
        throw std::runtime_error("unexpected compaction child output");
    }
    return {fields[0].toDouble(), fields[1].toDouble() / 1024, fields[2].toDouble() / 1e6,
            fields[3].toDouble() / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();  // as the program does at start-up
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--compaction")) {
        return compactionChild(args[2], args[3]);
    }
    QTemporaryDir temp;
    const QString folder = args.size() > 1 ? args[1] : temp.path();
    QDir().mkpath(folder);
    LarderImpl registry;

    const Records records = makeRecords(10000, 1);
    const double recordBytes = double(encode(registry, records.values.front()).size());
    std::printf(
        "records: 10000 song item maps of about %.0f bytes; SQLite: WAL, synchronous=NORMAL; "
        "LevelDB: no sync\n\n",
        recordBytes);
    std::printf("%-44s %12s %12s %12s %-10s %8s %8s\n", "", "store", "SQLite", "LevelDB", "",
                "vs SQL", "vs LDB");
    const OpenRows open = openTimes(folder, records, registry);
    printRow("open a box of 10k records, into memory", "ms", open.clean, true);
    printRow("  the same after churning the heap", "ms", open.churned, true);
    const Records puts = makeRecords(3000, 2);
    printRow("put latency, one awaited put at a time", "us/put", putLatency(folder, puts, registry),
             true);
    printRow("putAll of 10k records, one batch", "records/s",
             putAllThroughput(folder, records, registry), false);

    const int live = buildChurnedBox(folder, registry);
    buildChurnedSqlite(folder, registry);
    const CompactionFigures l = runCompactionChild("larder", folder);
    const CompactionFigures c = runCompactionChild("copy", folder);
    const CompactionFigures s = runCompactionChild("sqlite", folder);
    std::printf(
        "\ncompaction: store %d live keys, 80%% of the frames superseded; cp+sync: a copy "
        "of the live bytes, synced\n",
        live);
    std::printf("%-44s %12s %12s %12s %-10s %8s %8s\n", "", "store", "SQLite", "cp+sync", "",
                "vs SQL", "vs cp");
    std::printf("%-44s %12.1f %12.1f %12.1f %-10s\n", "  file before", l.beforeMb, s.beforeMb,
                c.beforeMb, "MB");
    std::printf("%-44s %12.1f %12.1f %12.1f %-10s\n", "  file after", l.afterMb, s.afterMb,
                c.afterMb, "MB");
    // The ratios are the peer's figure over the store's: above 1 the store is
    // the faster; "store/cp" is the store's time as a multiple of the copy's.
    std::printf("%-44s %12.1f %12.1f %12.1f %-10s %7.2fx %7.2fx   store/cp %.2fx\n", "  time",
                l.seconds * 1e3, s.seconds * 1e3, c.seconds * 1e3, "ms", s.seconds / l.seconds,
                c.seconds / l.seconds, l.seconds / c.seconds);
    std::printf("%-44s %12.1f %12.1f %12.1f %-10s %7.2fx %7.2fx\n", "  peak memory added", l.peakMb,
                s.peakMb, c.peakMb, "MB", s.peakMb / l.peakMb, c.peakMb / l.peakMb);
    return 0;
}
