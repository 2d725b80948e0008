/*
 * Stores big integers as decimal text behind a single length byte. Reading takes the length, then
 * that much text, and parses it; writing does the reverse after checking that the length fits.
 * Both directions report bad data by throwing LarderError.
 */
#include "larder/adapters/big_int_adapter.h"

#include "larder/binary/binary_reader.h"
#include "larder/binary/binary_writer.h"
#include "larder/binary/limits.h"
#include "larder/larder_error.h"

namespace tunora::larder {

Value BigIntAdapter::read(BinaryReader& reader) const {
    const int n = reader.readByte();
    const QString text = reader.readString(std::uint32_t(n));
    // Only ASCII can be a decimal integer.
    const QByteArray ascii = text.toLatin1();
    auto parsed = BigInt::parse(std::string_view(ascii.constData(), std::size_t(ascii.size())));
    // toLatin1 may drop or replace characters outside Latin-1. Comparing the sizes catches dropped
    // ones, which could otherwise leave a valid number behind.
    if (!parsed || text.size() != ascii.size()) {
        throw LarderError(QStringLiteral("Cannot read big integer: \"%1\" is not a decimal integer. "
                                         "Frame might be corrupted.")
                              .arg(text));
    }
    return std::move(*parsed);
}

void BigIntAdapter::checkWritable(const Value& value) const {
    const std::size_t n = value.toBigInt().toString().size();
    if (n > std::size_t(kMaxShortCount)) {
        throw LarderError(QStringLiteral("Cannot write big integer: its decimal text has %1 characters, "
                                         "at most 255 fit.")
                              .arg(n));
    }
}

void BigIntAdapter::write(BinaryWriter& writer, const Value& value) const {
    // Checked before the first write, so a value that is too long leaves no partial frame behind.
    checkWritable(value);
    const std::string& text = value.toBigInt().toString();
    writer.writeByte(int(text.size()));
    writer.writeString(QString::fromLatin1(text.data(), qsizetype(text.size())), false);
}

}  // namespace tunora::larder
