/*
 * Interns short texts behind one mutex. A lookup by UTF-8 bytes either finds the stored QString or
 * decodes the text, copies it into chunked storage and records a QString that points there. Both
 * limits are checked before anything is stored, so a refused text leaves the table unchanged.
 */
#include "platform/core/lasting_text.h"

#include "platform/core/text.h"

#include <QByteArrayView>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tunora {

namespace {

// The characters live in chunks that are never freed; the table itself is
// never destroyed either, so the texts outlive every static destructor that
// might still read one.
class LastingTexts {
  public:
    std::optional<QString> text(std::string_view utf8) {
        std::lock_guard lock(mutex_);
        if (auto found = texts_.find(utf8); found != texts_.end()) {
            return found->second;
        }
        // Checked after the lookup, so a full table still gives the texts it already holds.
        if (texts_.size() >= lasting::kMaxTexts) {
            return std::nullopt;
        }
        const QString decoded =
            textFromValidUtf8(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
        const std::size_t n = std::size_t(decoded.size());
        if (units_ + n + 1 > lasting::kMaxUnits) {
            return std::nullopt;
        }
        char16_t* at = place(n + 1);
        std::copy_n(reinterpret_cast<const char16_t*>(decoded.constData()), n, at);
        at[n] = u'\0';
        units_ += n + 1;
        // fromRawData() copies nothing, so these characters must never move or change. Growing
        // chunks_ moves only the owning pointers, not the arrays.
        QString lasting = QString::fromRawData(reinterpret_cast<const QChar*>(at), qsizetype(n));
        texts_.emplace(std::string(utf8), lasting);
        return lasting;
    }

  private:
    static constexpr std::size_t kChunkUnits = 16384;

    char16_t* place(std::size_t units) {
        // The tail of the old chunk is left unused: with 16380 units taken, a request for 10 opens
        // a new chunk and skips 4.
        if (chunkUsed_ + units > chunkSize_) {
            chunkSize_ = std::max(kChunkUnits, units);
            chunks_.push_back(std::make_unique<char16_t[]>(chunkSize_));
            chunkUsed_ = 0;
        }
        char16_t* at = chunks_.back().get() + chunkUsed_;
        chunkUsed_ += units;
        return at;
    }

    // With is_transparent, find() takes the string_view itself and builds no std::string for a
    // hit.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };

    std::mutex mutex_;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> texts_;
    std::vector<std::unique_ptr<char16_t[]>> chunks_;
    std::size_t chunkSize_ = 0;
    std::size_t chunkUsed_ = 0;
    std::size_t units_ = 0;
};

LastingTexts& table() {
    static LastingTexts* texts = new LastingTexts;
    return *texts;
}

}  // namespace

std::optional<QString> lastingText(std::string_view utf8) {
    if (utf8.size() > lasting::kMaxTextBytes) {
        return std::nullopt;
    }
    return table().text(utf8);
}

}  // namespace tunora
