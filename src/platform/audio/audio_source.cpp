/*
 * Builds queue entries; the base constructor draws a fresh UUID each time, so two entries for one
 * path still differ.
 */
#include "platform/audio/audio_source.h"

#include <QUuid>

namespace tunora {

AudioSource::AudioSource(std::optional<MediaItem> tag)
    : identity_(QUuid::createUuid().toString(QUuid::WithoutBraces)), tag_(std::move(tag)) {}

AudioSource::~AudioSource() = default;

LocalFileSource::LocalFileSource(QString path, std::optional<MediaItem> tag)
    : AudioSource(std::move(tag)), path_(std::move(path)) {}

}  // namespace tunora
