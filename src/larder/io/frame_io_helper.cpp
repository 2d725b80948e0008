/*
 * Loads a complete box file into one byte array, by path or from an already open file, and passes
 * it to framesFromBytes, which fills the keystore. The array lives only until that call returns.
 */
#include "larder/io/frame_io_helper.h"

#include "larder/larder_error.h"
#include "platform/fs/random_access_file.h"

#include <QFile>

namespace tunora::larder {

QByteArray FrameIoHelper::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LarderError(QStringLiteral("Cannot read the box file \"%1\": %2").arg(path, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // readAll() gives whatever it could read and reports no failure itself, so only this check
    // keeps a partly read file from passing as a shorter one.
    if (file.error() != QFileDevice::NoError) {
        throw LarderError(QStringLiteral("Cannot read the box file \"%1\": %2").arg(path, file.errorString()));
    }
    return bytes;
}

std::int64_t FrameIoHelper::framesFromFile(const QString& path, Keystore& keystore, const TypeRegistry& registry,
                                           QString* undecodable) {
    const QByteArray bytes = readFile(path);
    return framesFromBytes(bytes, keystore, registry, undecodable);
}

std::int64_t FrameIoHelper::framesFromFile(const RandomAccessFile& file, Keystore& keystore,
                                           const TypeRegistry& registry, QString* undecodable) {
    const QByteArray bytes = file.readAt(0, file.length());
    return framesFromBytes(bytes, keystore, registry, undecodable);
}

}  // namespace tunora::larder
