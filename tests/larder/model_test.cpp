// Random operations on a box against a reference model: put, putAll,
// delete, deleteAll, add, clear and compact, issued several at a time so that
// their appends are pending together, some of them failing for real (a cap on
// the file size). After each batch has settled, the box's memory, its events
// replayed, and (now and then) the box reopened from its file all equal the
// model: the effect of the operations that succeeded, in the order issued.
#include "store_util.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tunora::larder {
namespace {

using test::TempStore;
using tunora::test::drainEvents;

class Random {
public:
    explicit Random(std::uint32_t seed) : rng_(seed) {}
    int below(int n) { return int(rng_() % std::uint32_t(n)); }
    bool chance(int percent) { return below(100) < percent; }

    Key key() {
        static const char* const texts[] = {"a", "b", "song", "Song", "", "é", "VISITOR_ID", "a longer key"};
        if (chance(50)) {
            return below(16);
        }
        return texts[below(8)];
    }
    // Never null: a deletion event carries null, so the replay can tell.
    Value value() {
        switch (below(6)) {
            case 0: return std::int64_t(below(1000000)) - 500000;
            case 1: return QString(below(120), QChar(u'a' + below(26)));
            case 2: return below(2) == 0;
            case 3: return below(1000) / 8.0;
            case 4: return List{below(10), "x", List{}};
            default: return Map{{"title", QString(below(60), QChar(u'z'))}, {"plays", below(100)}};
        }
    }
    BoxEntries entries() {
        BoxEntries out;
        for (int n = 1 + below(4); n > 0; --n) {
            out.emplace_back(key(), value());
        }
        return out;
    }
    std::vector<Key> keys() {
        std::vector<Key> out;
        for (int n = 1 + below(4); n > 0; --n) {
            out.push_back(key());
        }
        return out;
    }

private:
    std::mt19937 rng_;
};

// One operation as issued: its task and what it does to the model if it succeeds.
struct Issued {
    Task<> task;
    std::function<void(BoxMap&)> apply;
};

Task<> keepKey(Task<std::int64_t> add, std::shared_ptr<std::int64_t> key) { *key = co_await std::move(add); }

Issued issue(Box& box, Random& random) {
    switch (random.below(20)) {
        case 0: return {test::ignoreResult(box.clear()), [](BoxMap& m) { m.clear(); }};
        case 1:
        case 2: return {box.compact(), [](BoxMap&) {}};
        case 3:
        case 4: {
            Key key = random.key();
            return {box.remove(key), [key](BoxMap& m) { m.erase(key); }};
        }
        case 5:
        case 6: {
            std::vector<Key> keys = random.keys();
            return {box.deleteAll(keys), [keys](BoxMap& m) {
                        for (const Key& k : keys) {
                            m.erase(k);
                        }
                    }};
        }
        case 7:
        case 8: {
            auto key = std::make_shared<std::int64_t>(-1);
            Value value = random.value();
            return {keepKey(box.add(value), key), [key, value](BoxMap& m) { m[*key] = value; }};
        }
        case 9:
        case 10:
        case 11: {
            BoxEntries entries = random.entries();
            return {box.putAll(entries), [entries](BoxMap& m) {
                        for (const auto& [k, v] : entries) {
                            m[k] = v;
                        }
                    }};
        }
        default: {
            Key key = random.key();
            Value value = random.value();
            return {box.put(key, value), [key, value](BoxMap& m) { m[key] = value; }};
        }
    }
}

// The box's events folded into a map: what a listener believes the box holds.
class Replay {
public:
    Replay(Box& box, BoxMap start)
        : state(std::move(start)), subscription_(box.watch().listen([this](const BoxEvent& e) {
              if (e.value.isNull()) {
                  state.erase(e.key);
              } else {
                  state[e.key] = e.value;
              }
          })) {}
    BoxMap state;

private:
    Subscription subscription_;
};

TEST(BoxModel, RandomOperationsWithFailingAppendsAgreeWithTheModel) {
    for (std::uint32_t seed : {7u, 2024u, 90210u}) {
        SCOPED_TRACE(seed);
        Random random(seed);
        TempStore store;
        auto box = store.open("model");
        BoxMap model;
        auto replay = std::make_unique<Replay>(*box, model);
        test::FileSizeCap cap;
        int failures = 0;
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE(round);
            const bool capped = random.chance(30);
            if (capped) {
                cap.set(QFileInfo(box->path()).size() + random.below(400));
            }
            std::vector<Issued> batch;
            for (int n = 1 + random.below(6); n > 0; --n) {
                batch.push_back(issue(*box, random));
            }
            for (Issued& op : batch) {
                const QString failure = test::failureOf(std::move(op.task));
                if (failure.isEmpty()) {
                    op.apply(model);
                } else {
                    ++failures;
                    ASSERT_TRUE(capped) << failure.toStdString();
                    ASSERT_TRUE(failure.contains(QStringLiteral("File too large"))) << failure.toStdString();
                }
            }
            cap.lift();
            drainEvents();
            ASSERT_EQ(test::entriesOf(*box), model);
            ASSERT_EQ(replay->state, model);
            if (round % 25 == 24) {
                replay.reset();
                box = store.reopen(box);
                ASSERT_EQ(test::entriesOf(*box), model);
                replay = std::make_unique<Replay>(*box, model);
            }
        }
        EXPECT_GT(failures, 10);
        replay.reset();
        box = store.reopen(box);
        EXPECT_EQ(test::entriesOf(*box), model);
        test::run(box->close());
    }
}

}  // namespace
}  // namespace tunora::larder
