// The JSON reader and writer.
//
// Properties: only JsonError leaves parseJson; whatever it reads, writeJson
// writes without error (compact and indented), and reading that back gives
// an equal value, which writes to the very same bytes.
#include "fuzz_kit.h"

#include "platform/json/json.h"

using namespace tunora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Value value;
    if (!fuzz::onlyThrows<JsonError>("parseJson", [&] { value = parseJson(fuzz::bytes(data, size)); })) {
        return 0;
    }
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
