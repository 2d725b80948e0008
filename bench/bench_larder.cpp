// The store engine's hot paths: encoding and decoding of ItemMap-sized
// records (MB/s), and key-index insertion and lookup at 1k, 10k and 100k keys.
//
//   bench_larder

#include "bench_util.h"
#include "larder_records.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/binary/binary_writer_impl.h"
#include "larder/binary/frame_helper.h"
#include "larder/box/keystore.h"
#include "larder/registry/type_registry_impl.h"
#include "platform/core/heap.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

using namespace tunora;
using namespace tunora::larder;
using tunora::bench::secondsPerRun;
using tunora::bench::songRecord;
using tunora::bench::videoId;

namespace {

// Times the record codec and the key index on generated data and prints the figures of each.
// codecBench encodes song records into frames, keeps the bytes in memory and reads that buffer
// back, first frame by frame, then into a Keystore. indexBench fills a Keystore and a std::map
// with the same frames and probes both with the same shuffled keys, so the columns of a row
// compare directly. The random generators have fixed seeds, so the input does not depend on the
// time of the run.
void codecBench(const TypeRegistryImpl& registry) {
    std::mt19937 rng(1);
    constexpr int kRecords = 2000;
    std::vector<FramePtr> frames;
    for (int i = 0; i < kRecords; ++i) {
        frames.push_back(Frame::value(videoId(rng), songRecord(rng, i)));
    }
    QByteArray file;
    {
        BinaryWriterImpl writer(registry);
        for (const FramePtr& f : frames) {
            writer.writeFrame(*f);
        }
        // A deep copy, since the writer goes away at the end of this block while the decoding runs
        // below still read these bytes.
        file = QByteArray(writer.toBytes().data(), writer.toBytes().size());
    }
    const double mb = double(file.size()) / 1e6;
    std::printf("records: %d song item maps, %.0f bytes each on average, %.2f MB in all\n",
                kRecords, double(file.size()) / kRecords, mb);

    // Creating the writer is timed once per run here and once per frame in the next measurement,
    // so the gap between the two shows what a writer per put costs.
    const double encodeBatch = secondsPerRun([&] {
        BinaryWriterImpl writer(registry);
        for (const FramePtr& f : frames) {
            f->setLength(writer.writeFrame(*f));
        }
    });
    const double encodeSingle = secondsPerRun([&] {
        for (const FramePtr& f : frames) {
            BinaryWriterImpl writer(registry);  // one batch per put, as a box writes
            f->setLength(writer.writeFrame(*f));
        }
    });
    const double decodeValues = secondsPerRun([&] {
        BinaryReaderImpl reader(file, registry);
        std::int64_t offset = 0;
        // Each frame is read with the offset where it starts: 0 for the first, then the bytes used
        // so far.
        while (reader.availableBytes() > 0) {
            FramePtr f = reader.readFrame(offset);
            offset = reader.usedBytes();
        }
    });
    // The Keystore is local to the run, so each run fills an empty index.
    const double decodeIntoIndex = secondsPerRun([&] {
        Keystore keystore;
        FrameHelper::framesFromBytes(file, keystore, registry);
    });
    // The times are seconds per pass over all records: 2 MB and 2000 records in 0.004 s are 500
    // MB/s and 500000 records/s.
    std::printf("%-46s %10.1f MB/s %10.0f records/s\n", "encode, one batch of all frames",
                mb / encodeBatch, kRecords / encodeBatch);
    std::printf("%-46s %10.1f MB/s %10.0f records/s\n", "encode, one 4096-byte writer per frame",
                mb / encodeSingle, kRecords / encodeSingle);
    std::printf("%-46s %10.1f MB/s %10.0f records/s\n", "decode frames (CRC check + values)",
                mb / decodeValues, kRecords / decodeValues);
    std::printf("%-46s %10.1f MB/s %10.0f records/s\n", "decode into the key index (box open)",
                mb / decodeIntoIndex, kRecords / decodeIntoIndex);
}

void indexBench() {
    std::printf("\n%-8s %-6s %14s %14s %14s %14s\n", "keys", "kind", "insert ns/op", "lookup ns/op",
                "std::map ins", "std::map find");
    for (int n : {1000, 10000, 100000}) {
        for (bool textKeys : {true, false}) {
            std::mt19937 rng{std::uint32_t(n)};
            std::vector<Key> keys;
            keys.reserve(std::size_t(n));
            for (int i = 0; i < n; ++i) {
                if (textKeys) {
                    keys.emplace_back(videoId(rng));
                } else {
                    // rng() gives 32 bits, so these keys lie between 0 and 4294967295 and can
                    // repeat: among 100000 about one equal pair is expected. The times are divided
                    // by n all the same.
                    keys.emplace_back(std::int64_t(rng()));
                }
            }
            std::vector<FramePtr> frames;
            for (const Key& k : keys) {
                frames.push_back(Frame::value(k, Value(1)));
            }
            std::vector<std::size_t> order(keys.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            // Probing in insertion order would favour an index whose entries lie in memory in the
            // order they were added.
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<Key> probes;
            probes.reserve(keys.size());
            for (std::size_t i : order) {
                probes.push_back(keys[i]);
            }

            const double insert = secondsPerRun([&] {
                Keystore keystore;
                for (const FramePtr& f : frames) {
                    keystore.insert(f, false, false);
                }
            });
            // Filled outside the timing, so that only the lookups count below.
            Keystore keystore;
            for (const FramePtr& f : frames) {
                keystore.insert(f, false, false);
            }
            // Sums the hits of both lookup loops over all their runs. The check after the printout
            // reads it, so the compiler can't drop the lookups as having no effect.
            std::size_t found = 0;
            const double lookup = secondsPerRun([&] {
                for (const Key& k : probes) {
                    found += keystore.getFrame(k) != nullptr;
                }
            });
            const double mapInsert = secondsPerRun([&] {
                std::map<Key, FramePtr, KeyLess> m;
                for (const FramePtr& f : frames) {
                    m[f->key()] = f;
                }
            });
            std::map<Key, FramePtr, KeyLess> m;
            for (const FramePtr& f : frames) {
                m[f->key()] = f;
            }
            const double mapFind = secondsPerRun([&] {
                for (const Key& k : probes) {
                    found += m.find(k) != m.end();
                }
            });
            // Seconds for n operations become nanoseconds for one: 0.002 s for 10000 keys are 200
            // ns.
            std::printf("%-8d %-6s %14.1f %14.1f %14.1f %14.1f\n", n, textKeys ? "text" : "int",
                        insert / n * 1e9, lookup / n * 1e9, mapInsert / n * 1e9, mapFind / n * 1e9);
            if (found == 0) {
                std::printf("(nothing found)\n");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();  // as the program does at start-up
    QCoreApplication app(argc, argv);
    const TypeRegistryImpl registry;
    codecBench(registry);
    indexBench();
    return 0;
}
