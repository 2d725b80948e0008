/*
 * Turns the typed stream descriptions into JSON and into one-line texts, and reads from a stream's
 * URL whether it is throttled. The toJson() of each class starts from leadingJson() and adds its
 * own keys in the order listed in the header, so the order of the inserts matters. Helpers hold
 * what the classes share: addVideoJson() and videoText() serve those with video, muxedJson() the
 * two muxed ones. The base versions of fragments() and audioTrack() answer for classes that have
 * neither.
 */
#include "youtube_unspool/videos/streams/stream_info.h"

#include "youtube_unspool/extensions/media_type_text.h"

#include <QUrlQuery>

namespace tunora::unspool {

namespace {

// Separates the parts inside the brackets of every toString().
const QString kSeparator = QStringLiteral(" | ");

// No fragments give an empty list, not a null, so the "fragments" key holds a list in either case.
Value fragmentsJson(const std::vector<Fragment>& fragments) {
    List list;
    for (const Fragment& fragment : fragments) {
        list.append(fragment.toJson());
    }
    return list;
}

// Leaves "videoCodec" to the caller, because its place differs: a video-only stream has
// "qualityLabel" between it and these three keys.
void addVideoJson(Map& json, const VideoStreamInfo& video) {
    json.insert(QStringLiteral("videoQuality"), videoQualityName(video.videoQuality()));
    json.insert(QStringLiteral("videoResolution"), video.videoResolution().toJson());
    json.insert(QStringLiteral("framerate"), video.framerate().toJson());
}

// The two muxed classes have no muxed base in common, so each passes itself three times, once for
// each base read here. The json argument must already hold the leading fields.
Value muxedJson(Map json, const StreamInfo& stream, const AudioStreamInfo& audio,
                const VideoStreamInfo& video) {
    json.insert(QStringLiteral("audioCodec"), audio.audioCodec());
    json.insert(QStringLiteral("videoCodec"), video.videoCodec());
    addVideoJson(json, video);
    json.insert(QStringLiteral("codec"), mediaTypeText(stream.codec()));
    json.insert(QStringLiteral("qualityLabel"), stream.qualityLabel());
    return json;
}

// "<prefix>(137 | 1920x1080p30 | mp4)"
QString videoText(const char* prefix, const StreamInfo& stream, const VideoStreamInfo& video) {
    // No space is added after the prefix, so each caller ends its own with one.
    return QLatin1String(prefix) + QLatin1Char('(') + QString::number(stream.tag()) + kSeparator +
           video.videoResolution().toString() + QLatin1Char('p') +
           QString::number(video.framerate().framesPerSecond()) + kSeparator +
           stream.container().name() + QLatin1Char(')');
}

}  // namespace

// Returns a reference, so the empty vector has to outlive the call; one static instance serves
// every stream without segments.
const std::vector<Fragment>& StreamInfo::fragments() const {
    static const std::vector<Fragment> none;
    return none;
}

bool StreamInfo::isThrottled() const {
    const QUrlQuery query(url());
    // A URL without the parameter counts as throttled, as does "ratebypass=no"; "ratebypass=YES"
    // does not, since the value is decoded and lowercased before it is compared.
    return !query.hasQueryItem(QStringLiteral("ratebypass")) ||
           query.queryItemValue(QStringLiteral("ratebypass"), QUrl::FullyDecoded).toLower() !=
               QLatin1String("yes");
}

// Leaves out codec and qualityLabel, though every stream has them, because their position varies
// between the classes.
Map StreamInfo::leadingJson() const {
    return Map{
        {QStringLiteral("videoId"), videoId().toJson()},
        {QStringLiteral("tag"), tag()},
        {QStringLiteral("url"), url().toString(QUrl::FullyEncoded)},
        {QStringLiteral("container"), container().toJson()},
        {QStringLiteral("size"), size().toJson()},
        {QStringLiteral("bitrate"), bitrate().toJson()},
    };
}

// A static empty value for the same reason as in fragments(): callers get a reference.
const std::optional<AudioTrack>& AudioStreamInfo::audioTrack() const {
    static const std::optional<AudioTrack> none;
    return none;
}

AudioOnlyStreamInfo::AudioOnlyStreamInfo(StreamCommon common, QString audioCodec,
                                         std::vector<Fragment> fragments,
                                         std::optional<AudioTrack> audioTrack)
    : StreamInfo(std::move(common)),
      AudioStreamInfo(std::move(audioCodec)),
      fragments_(std::move(fragments)),
      audioTrack_(std::move(audioTrack)) {}

Value AudioOnlyStreamInfo::toJson() const {
    Map json = leadingJson();
    json.insert(QStringLiteral("audioCodec"), audioCodec());
    json.insert(QStringLiteral("codec"), mediaTypeText(codec()));
    json.insert(QStringLiteral("fragments"), fragmentsJson(fragments_));
    json.insert(QStringLiteral("qualityLabel"), qualityLabel());
    // The key is written even without a track, then with a default Value, so all audio-only
    // streams have the same keys.
    json.insert(QStringLiteral("audioTrack"), audioTrack_ ? audioTrack_->toJson() : Value());
    return json;
}

QString AudioOnlyStreamInfo::toString() const {
    return QStringLiteral("Audio-only (") + QString::number(tag()) + kSeparator +
           container().name() + kSeparator +
           (audioTrack_ ? audioTrack_->displayName() : QStringLiteral("null")) + QLatin1Char(')');
}

VideoOnlyStreamInfo::VideoOnlyStreamInfo(StreamCommon common, VideoDetails video,
                                         std::vector<Fragment> fragments)
    : StreamInfo(std::move(common)),
      VideoStreamInfo(std::move(video)),
      fragments_(std::move(fragments)) {}

// Here the label precedes the video keys and the codec comes last; HlsVideoStreamInfo puts both
// after the video keys.
Value VideoOnlyStreamInfo::toJson() const {
    Map json = leadingJson();
    json.insert(QStringLiteral("videoCodec"), videoCodec());
    json.insert(QStringLiteral("qualityLabel"), qualityLabel());
    addVideoJson(json, *this);
    json.insert(QStringLiteral("fragments"), fragmentsJson(fragments_));
    json.insert(QStringLiteral("codec"), mediaTypeText(codec()));
    return json;
}

QString VideoOnlyStreamInfo::toString() const { return videoText("Video-only ", *this, *this); }

MuxedStreamInfo::MuxedStreamInfo(StreamCommon common, QString audioCodec, VideoDetails video)
    : StreamInfo(std::move(common)),
      AudioStreamInfo(std::move(audioCodec)),
      VideoStreamInfo(std::move(video)) {}

Value MuxedStreamInfo::toJson() const { return muxedJson(leadingJson(), *this, *this, *this); }

QString MuxedStreamInfo::toString() const { return videoText("Muxed ", *this, *this); }

HlsAudioStreamInfo::HlsAudioStreamInfo(StreamCommon common, QString audioCodec)
    : StreamInfo(std::move(common)), AudioStreamInfo(std::move(audioCodec)) {}

// Has no keys for fragments or a track. For streams built by parseStreamInfo(), "audioCodec" and
// "qualityLabel" are empty texts, as describe() sets neither.
Value HlsAudioStreamInfo::toJson() const {
    Map json = leadingJson();
    json.insert(QStringLiteral("audioCodec"), audioCodec());
    json.insert(QStringLiteral("codec"), mediaTypeText(codec()));
    json.insert(QStringLiteral("qualityLabel"), qualityLabel());
    return json;
}

QString HlsAudioStreamInfo::toString() const {
    return QStringLiteral("[HLS] Audio-only (") + QString::number(tag()) + kSeparator +
           container().name() + QLatin1Char(')');
}

HlsVideoStreamInfo::HlsVideoStreamInfo(StreamCommon common, VideoDetails video,
                                       std::optional<std::int64_t> audioItag)
    : StreamInfo(std::move(common)), VideoStreamInfo(std::move(video)), audioItag_(audioItag) {}

Value HlsVideoStreamInfo::toJson() const {
    Map json = leadingJson();
    json.insert(QStringLiteral("videoCodec"), videoCodec());
    addVideoJson(json, *this);
    json.insert(QStringLiteral("codec"), mediaTypeText(codec()));
    json.insert(QStringLiteral("qualityLabel"), qualityLabel());
    // Wrapping the number in Value gives both branches one type; a variant that names no audio
    // rendition still gets the key.
    json.insert(QStringLiteral("audioItag"), audioItag_ ? Value(*audioItag_) : Value());
    return json;
}

QString HlsVideoStreamInfo::toString() const {
    return videoText("[HLS] Video-only ", *this, *this);
}

HlsMuxedStreamInfo::HlsMuxedStreamInfo(StreamCommon common, QString audioCodec, VideoDetails video)
    : StreamInfo(std::move(common)),
      AudioStreamInfo(std::move(audioCodec)),
      VideoStreamInfo(std::move(video)) {}

// No key marks the stream as HLS; in the text form the "[HLS]" prefix does.
Value HlsMuxedStreamInfo::toJson() const { return muxedJson(leadingJson(), *this, *this, *this); }

QString HlsMuxedStreamInfo::toString() const { return videoText("[HLS] Muxed ", *this, *this); }

}  // namespace tunora::unspool
