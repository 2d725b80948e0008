// The JSON reader and writer.
//
// Properties: only JsonError leaves parseJson; it reads what a plain reading
// through simdjson's document tree reads, or refuses what that refuses (but
// for integers past 64 bits, which it reads as doubles, and nesting past its
// bound); whatever it reads, writeJson writes without error (compact and
// indented), and reading that back gives an equal value, which writes to
// the very same bytes.
#include "fuzz_kit.h"

#include "platform/json/json.h"
#include "support/json_reference.h"

using namespace tunora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Value value;
    const QByteArrayView input = fuzz::bytes(data, size);
    simdjson::error_code referenceError = simdjson::SUCCESS;
    const std::optional<Value> reference = test::referenceJson(input, &referenceError);
    if (!fuzz::onlyThrows<JsonError>("parseJson", [&] { value = parseJson(input); })) {
        FUZZ_CHECK(!reference || test::nestingOf(*reference) > int(kMaxJsonDepth));
        return 0;
    }
    FUZZ_CHECK(reference ? *reference == value : referenceError == simdjson::NUMBER_ERROR);
    // NaN is the one value unequal to itself; JSON cannot write it, and the
    // reader never makes it, so deep equality is the right test here.
    const QByteArray compact = writeJson(value);
    const Value again = parseJson(QByteArrayView(compact));
    FUZZ_CHECK(again == value);
    FUZZ_CHECK(writeJson(again) == compact);
    const QByteArray indented = writeJson(value, "  ");
    FUZZ_CHECK(parseJson(QByteArrayView(indented)) == value);
    // The text entry point reads the same document.
    FUZZ_CHECK(parseJson(QString::fromUtf8(compact)) == value);
    return 0;
}
