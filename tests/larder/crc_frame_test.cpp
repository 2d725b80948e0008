//: CRC-32, frame bytes, the walk over a box file, torn tails.
#include "test_util.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/binary/binary_writer_impl.h"
#include "larder/binary/frame_helper.h"
#include "larder/crypto/crc32.h"
#include "larder/io/frame_io_helper.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

namespace tunora::larder {
namespace {

using test::fromHex;
using test::toHex;

// The classic table-driven CRC, to check zlib's against.
std::uint32_t referenceCrc(const QByteArray& bytes) {
    // Entry n is what the register becomes once byte n has been shifted out bit by bit, low bit
    // first. 0xEDB88320 is the CRC-32 polynomial with its bits reversed, to suit that direction.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    // The register starts at all ones and is inverted at the end, so empty input gives 0, the
    // value KnownVectors expects for it too.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        // The low byte of the register, mixed with the next data byte, picks the table entry; the
        // other 24 bits move down and are mixed in.
        crc = table[(crc ^ std::uint8_t(ch)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32, KnownVectors) {
    EXPECT_EQ(Crc32::compute(QByteArrayView(), 0, 0), 0u);
    EXPECT_EQ(Crc32::compute(QByteArrayView("123456789"), 0, 9), 0xCBF43926u);
    // The arguments are a start and a count: skipping two bytes and taking nine must give the CRC
    // of the bare digits, so the bytes around the range do not count.
    EXPECT_EQ(Crc32::compute(QByteArrayView("xx123456789yy"), 2, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32::compute(QByteArrayView("The quick brown fox jumps over the lazy dog"), 0, 43), 0x414FA339u);
    // The CRCs inside the golden frames.
    EXPECT_EQ(Crc32::compute(fromHex("0D 00 00 00 01 01 61 03 01"), 0, 9), 0x87A57F6Eu);
    // The CRC covers the length field too. This deletion has 7 bytes before its CRC, and its
    // length field says 0x0B = 11 = 7 + 4, since it counts the CRC as well.
    EXPECT_EQ(Crc32::compute(fromHex("0B 00 00 00 01 01 61"), 0, 7), 0xBD07813Cu);
    // Start 2 plus count 2 reaches byte 4 of a 3-byte view, so the range is refused instead of
    // read.
    EXPECT_THROW(Crc32::compute(QByteArrayView("abc"), 2, 2), ProgramError);
}

TEST(Crc32, MatchesATableDrivenCrcOnRandomData) {
    // The fixed seed gives the same bytes on every run, so a failing size can be reproduced.
    std::mt19937 rng(7);
    for (int size : {1, 2, 3, 7, 8, 255, 256, 1000, 70000}) {
        QByteArray data(size, Qt::Uninitialized);
        for (char& c : data) {
            c = char(rng());
        }
        EXPECT_EQ(Crc32::compute(data, 0, size), referenceCrc(data)) << size;
    }
}

// Long runs are folded 64 and 16 bytes at a time and the tail finished
// byte by byte: every length around those steps, at unaligned starts, and a
// CRC continued over pieces must give the one-shot CRC.
TEST(Crc32, EveryLengthAndStartAndContinuedPieces) {
    std::mt19937 rng(11);
    // The largest start plus the largest length is 3 + 300 = 303, so every slice below stays
    // inside the 600 bytes.
    QByteArray data(600, Qt::Uninitialized);
    for (char& c : data) {
        c = char(rng());
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    for (int start = 0; start < 4; ++start) {
        for (int length = 0; length <= 300; ++length) {
            const std::uint32_t expected = referenceCrc(data.mid(start, length));
            ASSERT_EQ(Crc32::compute(bytes + start, std::size_t(length)), expected) << start << " " << length;
            // For lengths 0 to 2 the cut is 0, which also checks that an update over no bytes can
            // be continued. Length 300 is split into 100 and 200.
            const int cut = length / 3;
            const std::uint32_t head = Crc32::update(0, bytes + start, std::size_t(cut));
            // update takes a finished CRC and returns a finished one: the head's result goes in as
            // it is, and the outcome is compared with the one-shot CRC without a closing step.
            ASSERT_EQ(Crc32::update(head, bytes + start + cut, std::size_t(length - cut)), expected)
                << start << " " << length << " cut at " << cut;
        }
    }
}

TEST(FrameBytes, GoldenFrames) {
    // The length field comes first and the CRC last, both little-endian: 87A57F6E is stored as 6E
    // 7F A5 87. Length 13 is 4 for the length field, 3 for the key, 2 for the value and 4 for the
    // CRC.
    EXPECT_EQ(toHex(test::encodeFrame(Frame(Key("a"), Value(true)))), "0D 00 00 00 01 01 61 03 01 6E 7F A5 87");
    // A deletion is a frame that ends after its key: without the two value bytes the length is 11.
    EXPECT_EQ(toHex(test::encodeFrame(*Frame::deletion("a"))), "0B 00 00 00 01 01 61 3C 81 07 BD");
    // An integer key takes four bytes after its kind byte, and the integer value 1 is stored as an
    // eight-byte double (F0 3F at its top end): 4 + 5 + 9 + 4 = 22 = 0x16.
    EXPECT_EQ(toHex(test::encodeFrame(Frame(Key(7), Value(1)))),
              "16 00 00 00 00 07 00 00 00 01 00 00 00 00 00 00 F0 3F 4B F1 16 8F");
}

TEST(FrameBytes, WriteFrameReturnsTheLengthAndAppends) {
    BinaryWriterImpl writer(test::defaultRegistry());
    EXPECT_EQ(writer.writeFrame(Frame(Key("a"), Value(true))), 13u);
    // The second frame starts right behind the first, with no padding, and the returned length is
    // that of this frame alone, not of the whole buffer.
    EXPECT_EQ(writer.writeFrame(*Frame::deletion("a")), 11u);
    EXPECT_EQ(toHex(writer.toBytes()), "0D 00 00 00 01 01 61 03 01 6E 7F A5 87 0B 00 00 00 01 01 61 3C 81 07 BD");
}

// A batch of many blocks: a frame that outgrows the block it started in
// moves to a new one, a first frame larger than a block grows its block, a
// frame that fails leaves the blocks as they were, and every frame reads back
// as written, from the pieces as from the joined bytes.
TEST(FrameBytes, ABatchOfManyBlocksReadsBack) {
    BinaryWriterImpl writer(test::defaultRegistry());
    std::vector<std::uint32_t> lengths;
    const auto text = [](int i) {
        // The first text alone needs three blocks. The others vary by up to six characters, so
        // frame ends drift against the block ends instead of meeting them at one fixed place.
        return QString(i == 0 ? 3 * int(BinaryWriterImpl::kBlockBytes) : 5000 + i % 7, QChar(u'a' + i % 26));
    };
    // An unpaired surrogate has no UTF-8 form, so a text that ends with it makes the write throw.
    const QString lone(QChar(0xD800));
    for (int i = 0; i < 1600; ++i) {
        lengths.push_back(writer.writeFrame(Frame(Key(i), Value(text(i)))));
        // This holds for i = 50, 150, ... 1550, so 16 failing writes are spread over the batch.
        // Their key "bad" must not turn up either: the decoded index below has exactly 1600
        // entries.
        if (i % 100 == 50) {
            const std::size_t size = writer.size();
            EXPECT_THROW(writer.writeFrame(Frame(Key("bad"), Value(text(i) + lone))), LarderError);
            EXPECT_EQ(writer.size(), size);
        }
    }
    // The pieces are views that own no bytes, so the writer has to stay alive while they are used.
    const std::vector<QByteArrayView> pieces = writer.pieces();
    ASSERT_GT(pieces.size(), 100u);
    QByteArray joined;
    for (QByteArrayView piece : pieces) {
        joined.append(piece);
    }
    EXPECT_EQ(std::size_t(joined.size()), writer.size());
    EXPECT_EQ(writer.toBytes(), QByteArrayView(joined));
    Keystore keystore;
    // The walk returns -1 when it reaches the end of the bytes with every frame read, and
    // otherwise the offset of the frame it stopped at.
    EXPECT_EQ(FrameHelper::framesFromBytes(joined, keystore, test::defaultRegistry()), -1);
    ASSERT_EQ(keystore.length(), 1600);
    for (int i = 0; i < 1600; ++i) {
        EXPECT_EQ(keystore.get(i)->value(), Value(text(i))) << i;
        // The length that writeFrame returned has to be the one the walk finds, since offsets in
        // the box file are built by adding these lengths up.
        EXPECT_EQ(keystore.get(i)->length(), lengths[std::size_t(i)]) << i;
    }
}

TEST(FrameBytes, GoldenFramesDecode) {
    const QByteArray bytes = fromHex(
        "0D 00 00 00 01 01 61 03 01 6E 7F A5 87 0B 00 00 00 01 01 61 3C 81 07 BD "
        "16 00 00 00 00 07 00 00 00 01 00 00 00 00 00 00 F0 3F 4B F1 16 8F");
    BinaryReaderImpl reader(bytes, test::defaultRegistry());
    // The offset passed in is where the frame starts, and the frame carries it afterwards: 0, then
    // 13, then 13 + 11 = 24. The third frame is 22 bytes long, which ends the data at 46 and
    // leaves no bytes available.
    FramePtr a = reader.readFrame(0);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->key(), Key("a"));
    EXPECT_EQ(a->value(), Value(true));
    EXPECT_FALSE(a->deleted());
    EXPECT_EQ(a->length(), 13u);
    EXPECT_EQ(a->offset(), 0);
    FramePtr d = reader.readFrame(13);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->deleted());
    EXPECT_EQ(d->length(), 11u);
    EXPECT_EQ(d->offset(), 13);
    FramePtr seven = reader.readFrame(24);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->key(), Key(7));
    EXPECT_EQ(seven->value(), Value(1));
    EXPECT_EQ(reader.availableBytes(), 0);
}

TEST(FrameBytes, NullValueIsAValueFrame) {
    const QByteArray bytes = test::encodeFrame(Frame(Key("n"), Value()));
    // A null value still writes its type byte, which makes the frame one byte longer than the 11
    // bytes of a deletion with a one-letter key. That byte is how a stored null and a deletion are
    // told apart.
    EXPECT_EQ(bytes.size(), 12);
    BinaryReaderImpl reader(bytes, test::defaultRegistry());
    FramePtr f = reader.readFrame(0);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->deleted());
    EXPECT_TRUE(f->value().isNull());
}

TEST(FrameBytes, KeyLimits) {
    const QString longest(255, QLatin1Char('k'));
    const QString twoByte = QString(127, QChar(0xE9)) + QStringLiteral("x");  // 255 UTF-8 bytes
    // Both ends of each range: 0 and 255 bytes for text keys, 0 and the largest number that fits
    // in four bytes for integer keys.
    for (const Key& key : {Key(longest), Key(twoByte), Key(""), Key(0), Key(std::int64_t(0xFFFFFFFF))}) {
        const QByteArray bytes = test::encodeFrame(Frame(key, Value(1)));
        BinaryReaderImpl reader(bytes, test::defaultRegistry());
        FramePtr f = reader.readFrame(0);
        ASSERT_TRUE(f) << key.toString().toStdString();
        EXPECT_EQ(f->key(), key);
    }
    // Seventeen characters are six bytes as hex with five spaces between them. An empty key leaves
    // 4 + 2 + 4 = 10 = 0x0A bytes.
    EXPECT_EQ(toHex(test::encodeFrame(*Frame::deletion(""))).substr(0, 17), "0A 00 00 00 01 00");

    // Keys the key fields cannot hold are refused, and leave the buffer untouched.
    BinaryWriterImpl writer(test::defaultRegistry());
    writer.writeFrame(Frame(Key("ok"), Value(1)));
    const std::size_t before = writer.size();
    const QString tooLong(256, QLatin1Char('k'));
    // Only 128 characters, but each takes two bytes in UTF-8: the limit counts encoded bytes, not
    // characters.
    const QString tooLongUtf8 = QString(128, QChar(0xE9));  // 256 bytes
    EXPECT_EQ(test::larderErrorOf([&] { writer.writeFrame(Frame(Key(tooLong), Value(1))); }),
              "String keys need to be at most 255 bytes long in UTF-8");
    EXPECT_EQ(test::larderErrorOf([&] { writer.writeFrame(Frame(Key(tooLongUtf8), Value(1))); }),
              "String keys need to be at most 255 bytes long in UTF-8");
    // One below the range here and one above it in the next check; a four-byte key field would
    // otherwise wrap both into some other valid key.
    EXPECT_EQ(test::larderErrorOf([&] { writer.writeFrame(Frame(Key(-1), Value(1))); }),
              "Integer keys need to be in the range 0 - 0xFFFFFFFF");
    EXPECT_EQ(test::larderErrorOf([&] { writer.writeFrame(Frame(Key(std::int64_t(0x100000000)), Value(1))); }),
              "Integer keys need to be in the range 0 - 0xFFFFFFFF");
    EXPECT_EQ(test::larderErrorOf([&] { writer.writeFrame(Frame(Key(QString(QChar(0xD800))), Value(1))); }),
              "String keys must not contain unpaired surrogates");
    // A value that fails mid-frame leaves nothing of the frame either.
    EXPECT_EQ(test::larderErrorOf([&] {
                  // The number sits inside a map, so the frame's key is acceptable and the failure
                  // comes from a nested value.
                  writer.writeFrame(Frame(Key("bad"), Value(Map{{"x", BigInt::parse(std::string(300, '9')).value()}})));
              }),
              "Cannot write big integer: its decimal text has 300 characters, at most 255 fit.");
    // One check for all six refused writes: the buffer still holds just the frame of "ok".
    EXPECT_EQ(writer.size(), before);
}

TEST(FrameBytes, BytesBetweenValueAndCrcAreSkipped) {
    // Key "a", value true, two spare bytes, in a frame with a matching CRC.
    const QByteArray bytes =
        test::rawFrame(fromHex("01 01 61 03 01 AA BB")) + test::encodeFrame(Frame(Key(1), Value(2)));
    Keystore keystore;
    EXPECT_EQ(FrameHelper::framesFromBytes(bytes, keystore, test::defaultRegistry()), -1);
    ASSERT_EQ(keystore.length(), 2);
    EXPECT_EQ(keystore.get("a")->value(), Value(true));
    // Four bytes of length, seven of content and four of CRC make 15. The next frame is found at
    // 15, so the walk advances by the length field and not by where the value ended, which would
    // be two bytes earlier.
    EXPECT_EQ(keystore.get("a")->length(), 15u);
    EXPECT_EQ(keystore.get(1)->offset(), 15);
}

// A frame whose CRC matches but whose content cannot be decoded stops the
// walk like a damaged one: the frames before it stay, the intact frame after
// it is not read, and the decoder's message says why.
TEST(FrameWalk, AFrameThatCannotBeDecodedStopsTheWalkThere) {
    struct Row {
        const char* content;
        const char* message;
    };
    // The content is what stands between the length field and the CRC. In "01 05 61", for example,
    // the key announces five bytes and one follows.
    const Row rows[] = {
        {"02 01 61", "Unsupported key type. Frame might be corrupted."},
        {"01 05 61", "Not enough bytes available."},
        {"00 01 00", "Not enough bytes available."},
        {"01 01 61 04 05 00 00 00 61", "Not enough bytes available."},
        {"01 02 C3 28 00", "Cannot read text: it is not valid UTF-8. Frame might be corrupted."},
        {"01 01 61 0D", "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        // The value cannot read into the CRC: a string count that covers it fails.
        {"01 01 61 04 04 00 00 00", "Not enough bytes available."},
    };
    const QByteArray first = test::encodeFrame(Frame(Key(1), Value(1)));
    const QByteArray after = test::encodeFrame(Frame(Key(2), Value(2)));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        Keystore keystore;
        // The preset text shows that the walk writes the message itself: a decoding failure
        // replaces it, and plain damage, checked at the end of this test, clears it.
        QString undecodable = QStringLiteral("stale");
        const QByteArray bytes = first + test::rawFrame(fromHex(row.content)) + after;
        // The result is the start of the undecodable frame, which is the end of the last good one.
        EXPECT_EQ(FrameHelper::framesFromBytes(bytes, keystore, test::defaultRegistry(), &undecodable), first.size());
        EXPECT_EQ(undecodable, row.message);
        ASSERT_EQ(keystore.length(), 1);
        EXPECT_EQ(keystore.get(1)->value(), Value(1));
    }
    // A damaged frame leaves the message empty.
    Keystore keystore;
    QString undecodable = QStringLiteral("stale");
    // A single byte cannot even hold a length field, so this is a torn tail and not a decoding
    // failure.
    EXPECT_EQ(FrameHelper::framesFromBytes(first + fromHex("FF"), keystore, test::defaultRegistry(), &undecodable),
              first.size());
    EXPECT_EQ(undecodable, QString());
}

TEST(FrameBytes, ARangeErrorIsTheStoresErrorWithItsOwnTextForm) {
    const QByteArray bytes = fromHex("01 05 61");
    BinaryReaderImpl reader(bytes, test::defaultRegistry());
    // The exception is caught by hand because its text form is checked too; FAIL reports the case
    // where nothing is thrown.
    try {
        reader.readKey();
        FAIL() << "a key longer than its bytes was read";
    } catch (const LarderRangeError& e) {
        EXPECT_EQ(e.toString(), "RangeError: Not enough bytes available.");
    }
}

// A multi-frame byte string and the state of the index after each prefix of frames.
struct Sample {
    QByteArray bytes;
    std::vector<qsizetype> starts;  // frame i starts at starts[i]; starts.back() == bytes.size()
    // The frames as written, each with its length filled in by makeSample.
    std::vector<FramePtr> frames;
};

Sample makeSample() {
    Sample s;
    // The sequence replaces a key, deletes an integer key, deletes a key that was replaced before,
    // and has a long key, multi-byte text and a null value. Three keys are live at its end: the
    // long one, 0 and "d".
    s.frames = {
        Frame::value("title", Value("Song")),
        Frame::value(3, Value(Map{{"videoId", "abc"}, {"n", 2}, {"tags", List(ElementKind::Text, {"a", "b"})}})),
        Frame::value("title", Value("Other")),
        Frame::deletion(3),
        Frame::value(QString(200, QLatin1Char('k')), Value(QString(300, QChar(0x263A)))),
        Frame::value(0, Value()),
        Frame::deletion("title"),
        Frame::value("d", Value(DateTime::fromMillis(-1234567, true))),
    };
    BinaryWriterImpl writer(test::defaultRegistry());
    for (const FramePtr& f : s.frames) {
        s.starts.push_back(qsizetype(writer.size()));
        f->setLength(writer.writeFrame(*f));
    }
    // The extra entry closes the last frame, so starts[i + 1] - starts[i] is the length of frame i
    // for every i.
    s.starts.push_back(qsizetype(writer.size()));
    // The bytes are copied because the writer, whose buffer toBytes shows, is gone when this
    // function returns.
    s.bytes = QByteArray(writer.toBytes().data(), writer.toBytes().size());
    return s;
}

// What the index holds after the first n frames.
std::map<Key, Value, KeyLess> expectedAfter(const Sample& s, std::size_t n) {
    // A plain model of the index, sorted by KeyLess, in which a later frame wins and a deletion
    // erases. After three sample frames it holds "title" as "Other" and key 3; after four, only
    // "title".
    std::map<Key, Value, KeyLess> m;
    for (std::size_t i = 0; i < n; ++i) {
        if (s.frames[i]->deleted()) {
            m.erase(s.frames[i]->key());
        } else {
            m[s.frames[i]->key()] = s.frames[i]->value();
        }
    }
    return m;
}

void expectIndex(const Keystore& keystore, const std::map<Key, Value, KeyLess>& expected, const std::string& where) {
    // Equal sizes keep the iterator below from running past the end of the expected map. The two
    // are then compared in step, so frames() must also give the keys in KeyLess order.
    ASSERT_EQ(std::size_t(keystore.length()), expected.size()) << where;
    auto it = expected.begin();
    for (const FramePtr& f : keystore.frames()) {
        EXPECT_EQ(f->key(), it->first) << where;
        EXPECT_EQ(f->value(), it->second) << where;
        ++it;
    }
}

TEST(FrameWalk, EmptyBytes) {
    Keystore keystore;
    // No bytes at all is a complete file without frames, not a torn one.
    EXPECT_EQ(FrameHelper::framesFromBytes(QByteArrayView(), keystore, test::defaultRegistry()), -1);
    EXPECT_EQ(keystore.length(), 0);
}

TEST(FrameWalk, LoadsEveryFrameWithoutEventsAndCountsSuperseded) {
    const Sample s = makeSample();
    Keystore keystore;
    int events = 0;
    auto sub = keystore.watch().listen([&](const BoxEvent&) { ++events; });
    EXPECT_EQ(FrameHelper::framesFromBytes(s.bytes, keystore, test::defaultRegistry()), -1);
    expectIndex(keystore, expectedAfter(s, s.frames.size()), "whole");
    EXPECT_EQ(keystore.deletedEntries(), 3);  // title replaced, 3 deleted, title deleted
    EXPECT_EQ(keystore.get("d")->offset(), s.starts[7]);
    EXPECT_EQ(keystore.get("d")->length(), std::uint32_t(s.starts[8] - s.starts[7]));
    // Key 3 is the highest integer key in the sample. Neither its deletion nor the later key 0
    // lowers the value, so a deleted number is not handed out again.
    EXPECT_EQ(keystore.autoIncrementValue(), 3);
    // Events may still be waiting in the event loop, so it has to run before a count of zero
    // proves anything.
    tunora::test::drainEvents();
    EXPECT_EQ(events, 0);
}

TEST(FrameWalk, CutAtEveryOffset) {
    const Sample s = makeSample();
    for (qsizetype cut = 0; cut <= s.bytes.size(); ++cut) {
        Keystore keystore;
        const std::int64_t result = FrameHelper::framesFromBytes(s.bytes.left(cut), keystore, test::defaultRegistry());
        // Frames wholly before the cut survive; the walk stops at the frame the cut tears.
        std::size_t whole = 0;
        // The size test comes first, so starts[whole + 1] is at most the closing entry of starts.
        while (whole < s.frames.size() && s.starts[whole + 1] <= cut) {
            ++whole;
        }
        // A cut exactly between two frames looks like a complete file and gives -1, as does a cut
        // at 0. Any other cut gives the start of the torn frame.
        const std::int64_t expected = s.starts[whole] == cut ? -1 : s.starts[whole];
        ASSERT_EQ(result, expected) << "cut at " << cut;
        expectIndex(keystore, expectedAfter(s, whole), "cut at " + std::to_string(cut));
    }
}

TEST(FrameWalk, OneFlippedBitInEachFrame) {
    const Sample s = makeSample();
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
        // Every byte of the frame is tried, the length field and the CRC included. A changed
        // length must stop the walk as surely as changed content does.
        for (qsizetype byte = s.starts[i]; byte < s.starts[i + 1]; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray damaged = s.bytes;
                damaged[byte] = char(damaged[byte] ^ (1 << bit));
                Keystore keystore;
                const std::string where =
                    "frame " + std::to_string(i) + " byte " + std::to_string(byte) + " bit " + std::to_string(bit);
                // The walk stops at the damaged frame even though intact ones follow it; it does
                // not search for the next good frame.
                ASSERT_EQ(FrameHelper::framesFromBytes(damaged, keystore, test::defaultRegistry()), s.starts[i])
                    << where;
                expectIndex(keystore, expectedAfter(s, i), where);
            }
        }
    }
}

TEST(FrameWalk, TailOfOneToThreeBytes) {
    const Sample s = makeSample();
    for (int extra = 1; extra <= 3; ++extra) {
        Keystore keystore;
        // One to three bytes are too few for the four-byte length field, so the result is the
        // place where the good frames end.
        EXPECT_EQ(FrameHelper::framesFromBytes(s.bytes + QByteArray(extra, '\0'), keystore, test::defaultRegistry()),
                  s.bytes.size());
        expectIndex(keystore, expectedAfter(s, s.frames.size()), "tail");
    }
    // A length below 8 stops the walk too.
    Keystore keystore;
    // A frame needs four bytes of length and four of CRC, so a length of 7 is impossible even
    // though nine bytes are there.
    EXPECT_EQ(FrameHelper::framesFromBytes(fromHex("07 00 00 00 00 00 00 00 00"), keystore, test::defaultRegistry()),
              0);
    // A length beyond the data: a torn append.
    EXPECT_EQ(
        FrameHelper::framesFromBytes(s.bytes + fromHex("FF FF FF FF 01 01 61"), keystore, test::defaultRegistry()),
        s.bytes.size());
}

TEST(FrameWalk, FromFile) {
    const Sample s = makeSample();
    tunora::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("box.larder"));
    // Two stray bytes at the end make the expected result the end of the good frames instead of
    // -1, so the offset is seen to come through from the file.
    tunora::test::writeFile(path, s.bytes + QByteArray(2, 'x'));
    Keystore keystore;
    EXPECT_EQ(FrameIoHelper::framesFromFile(path, keystore, test::defaultRegistry()), s.bytes.size());
    expectIndex(keystore, expectedAfter(s, s.frames.size()), "file");
    // A file that does not exist is reported as an error with a text, not taken for an empty box.
    EXPECT_FALSE(test::larderErrorOf([&] {
                     FrameIoHelper::framesFromFile(dir.file(QStringLiteral("missing.larder")), keystore,
                                                   test::defaultRegistry());
                 }).isEmpty());
}

TEST(FrameRecord, FormsEqualityHashAndText) {
    const Frame a(Key("a"), Value(1), 22u, 5);
    const Frame b(Key("a"), Value(1), 22u, 99);
    EXPECT_TRUE(a == b);  // offset does not count
    EXPECT_EQ(a.hash(), b.hash());
    // The integer 1 and the double 1.0 are different values, so the frames differ although key and
    // length agree.
    EXPECT_FALSE(a == Frame(Key("a"), Value(1.0), 22u));
    EXPECT_FALSE(a == Frame(Key("a"), Value(1)));  // length unknown
    // Same key, same length and no value on either side: being a deletion is enough to make the
    // frames unequal.
    EXPECT_FALSE(*Frame::deletion("a", 22u) == Frame(Key("a"), Value(), 22u));
    // A lazy frame gives up its value but keeps key, length and offset, which is what is needed to
    // find the record in the file.
    FramePtr lazy = Frame::toLazy(Frame::value("a", Value(1), 22u, 5));
    EXPECT_TRUE(lazy->lazy());
    EXPECT_TRUE(lazy->value().isNull());
    EXPECT_EQ(lazy->offset(), 5);
    FramePtr del = Frame::deletion("x");
    // A deletion has no value to give up, so it comes back as it is.
    EXPECT_EQ(Frame::toLazy(del), del);
    EXPECT_EQ(a.toString(), "Frame(key: a, value: 1, length: 22, offset: 5)");
    EXPECT_EQ(Frame::deletion(3, 11u)->toString(), "Frame.deleted(key: 3, length: 11)");
    EXPECT_EQ(lazy->toString(), "Frame.lazy(key: a, length: 22, offset: 5)");
    // A frame that has not been written yet shows its unknown length as null and its offset as -1.
    EXPECT_EQ(Frame::value("m", Value(Map{{"a", List{1, "x"}}}))->toString(),
              "Frame(key: m, value: {a: [1, x]}, length: null, offset: -1)");
    EXPECT_EQ(Frame::value("k", Value("v"))->offset(), -1);
}

}  // namespace
}  // namespace tunora::larder
