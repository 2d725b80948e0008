/*
 * Builds an ffmpeg command line for a sine tone, runs it and throws with ffmpeg's error text
 * unless it ends well.
 */
#include "support/test_audio.h"

#include <QProcess>
#include <QStringList>

#include <stdexcept>

namespace tunora::test {

void generateTone(const QString& path, const ToneSpec& spec) {
    QStringList args = {
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
            .arg(spec.frequencyHz)
            .arg(spec.sampleRate)
            .arg(spec.seconds),
    };
    // Codec options apply to the output that follows them, so they go before the path; other
    // extensions keep ffmpeg's default codec.
    if (path.endsWith(QStringLiteral(".webm"))) {
        args << QStringLiteral("-c:a") << QStringLiteral("libopus");
    } else if (path.endsWith(QStringLiteral(".m4a"))) {
        args << QStringLiteral("-c:a") << QStringLiteral("aac");
    }
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // This is false when ffmpeg cannot start or runs beyond 60 seconds.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString());
    }
}

}  // namespace tunora::test
