/*
 * Inflates a compressed body step by step with zlib, between a queue of pushed input and output
 * pieces of a size the caller sets. push() adds to the queue, and pull() runs inflate() over it
 * until there is output, a lack of input, an end or an error. The zlib stream is opened only at
 * the first pull() with enough input, because a deflate body must show its first two bytes before
 * its wrapper is known.
 */
#include "platform/http/content_decoder.h"

#include "platform/http/http_headers.h"

#define ZLIB_CONST
#include <zlib.h>

namespace tunora {

struct ContentDecoder::Stream {
    z_stream z{};
    bool open = false;
    // inflateEnd() may only follow a successful inflateInit2(), which a decoder that never saw
    // input has not made.
    ~Stream() {
        if (open) {
            inflateEnd(&z);
        }
    }
};

std::unique_ptr<ContentDecoder> ContentDecoder::forEncoding(QByteArrayView contentEncoding) {
    const QByteArrayView coding = trimOws(contentEncoding);
    if (equalsIgnoringCase(coding, "gzip") || equalsIgnoringCase(coding, "x-gzip")) {
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Format::Gzip));
    }
    if (equalsIgnoringCase(coding, "deflate")) {
        return std::unique_ptr<ContentDecoder>(new ContentDecoder(Format::Deflate));
    }
    return nullptr;
}

ContentDecoder::ContentDecoder(Format format)
    : stream_(std::make_unique<Stream>()), format_(format) {}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::start(Format format, bool raw) {
    if (stream_->open) {
        // A reset keeps the window bits of the first call, so both parameters matter only when the
        // stream is opened.
        return inflateReset(&stream_->z) == Z_OK;
    }
    // windowBits: 16 + 15 reads a gzip wrapper, 15 a zlib wrapper, -15 none.
    const int windowBits = format == Format::Gzip ? 16 + MAX_WBITS : raw ? -MAX_WBITS : MAX_WBITS;
    stream_->open = inflateInit2(&stream_->z, windowBits) == Z_OK;
    return stream_->open;
}

void ContentDecoder::push(QByteArray input) {
    if (consumed_ == input_.size()) {
        input_ = std::move(input);
        consumed_ = 0;
    } else {
        // Unread bytes stay in front of the new ones, as when pull() asks for more with one header
        // byte still in the queue.
        input_ = input_.sliced(consumed_) + input;
        consumed_ = 0;
    }
}

ContentDecoder::Status ContentDecoder::pull(QByteArray& out, qsizetype max) {
    for (;;) {
        const qsizetype available = input_.size() - consumed_;
        if (ended_) {
            // Another gzip member may follow; anything else after the end of
            // the stream is ignored, as common decoders do.
            if (format_ != Format::Gzip || available < 2 || uchar(input_[consumed_]) != 0x1f ||
                uchar(input_[consumed_ + 1]) != 0x8b) {
                // One byte 0x1f may be the first half of the next member's magic number. ended_
                // stays true meanwhile, so a body that stops here still counts as finished.
                if (format_ == Format::Gzip && available == 1 && uchar(input_[consumed_]) == 0x1f) {
                    return Status::NeedInput;
                }
                return Status::End;
            }
            if (!start(format_, false)) {
                return Status::Corrupt;
            }
            // From here finished() is false again until the new member ends, so a cut second
            // member shows as truncated.
            ended_ = false;
        }
        if (available == 0) {
            return Status::NeedInput;
        }
        if (!started_) {
            // A zlib header is CMF FLG with CM = 8 and (CMF·256 + FLG) divisible by 31.
            bool raw = false;
            if (format_ == Format::Deflate) {
                if (available < 2) {
                    return Status::NeedInput;
                }
                const uint cmf = uchar(input_[consumed_]);
                const uint flg = uchar(input_[consumed_ + 1]);
                // For example 78 9c has CM = 8 and 120·256 + 156 = 30876 = 31·996, so it is a zlib
                // header; a first byte of 4b has the low bits 11 and means raw data.
                raw = (cmf & 0x0f) != 8 || (cmf * 256 + flg) % 31 != 0;
            }
            if (!start(format_, raw)) {
                return Status::Corrupt;
            }
            started_ = true;
        }

        out.resize(max);
        z_stream& z = stream_->z;
        z.next_in = reinterpret_cast<const Bytef*>(input_.constData() + consumed_);
        z.avail_in = uInt(available);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(max);
        const int rc = inflate(&z, Z_NO_FLUSH);
        consumed_ += available - qsizetype(z.avail_in);
        out.resize(max - qsizetype(z.avail_out));
        if (rc == Z_STREAM_END) {
            // Output made by the same call is returned first; the next pass or pull() then looks
            // for another member.
            ended_ = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            return Status::Corrupt;
        }
        if (!out.isEmpty()) {
            return Status::Output;
        }
        if (!ended_ && z.avail_in == 0) {
            return Status::NeedInput;
        }
    }
}

}  // namespace tunora
