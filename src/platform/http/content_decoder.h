#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tunora {

// Streaming inflate of a gzip or deflate content coding. Input is pushed as it
// arrives and output pulled in bounded pieces, so neither a large body nor a
// small body that inflates enormously is ever held whole.
//
// "deflate" should be a zlib stream but is sometimes sent raw; the first two
// bytes tell which. A gzip body may hold several members back to back.
class ContentDecoder {
  public:
    enum class Status { Output, NeedInput, End, Corrupt };

    // A decoder for a Content-Encoding value; nullptr for identity or for a
    // coding this side does not decode (the body is then passed on as is).
    static std::unique_ptr<ContentDecoder> forEncoding(QByteArrayView contentEncoding);

    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Queues compressed bytes; pull() until it stops giving Output.
    void push(QByteArray input);
    // Output: `out` holds 1..max inflated bytes. NeedInput: all pushed input
    // is consumed. End: the compressed stream is complete. Corrupt: it is not
    // a valid stream.
    Status pull(QByteArray& out, qsizetype max);
    // True once a complete compressed stream has been read: a body that ends
    // before this is truncated.
    bool finished() const noexcept { return ended_; }

  private:
    enum class Format { Gzip, Deflate };
    explicit ContentDecoder(Format format);
    bool start(Format format, bool raw);

    struct Stream;
    std::unique_ptr<Stream> stream_;
    Format format_;
    bool started_ = false;
    bool ended_ = false;
    QByteArray input_;
    qsizetype consumed_ = 0;  // bytes of input_ already inflated
};

}  // namespace tunora
