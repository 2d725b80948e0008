#pragma once

// Test audio made at test time with ffmpeg: a sine tone in a given container.

#include <QString>

namespace tunora::test {

struct ToneSpec {
    double seconds = 2.0;
    int frequencyHz = 440;
    int sampleRate = 44100;
    // The file's extension picks the container and codec: ".m4a" (AAC),
    // ".webm" (Opus), ".mp3", ".wav".
};

// Writes the tone to `path`; throws std::runtime_error when ffmpeg fails.
void generateTone(const QString& path, const ToneSpec& spec = {});

}  // namespace tunora::test
