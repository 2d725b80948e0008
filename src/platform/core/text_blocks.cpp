#include "platform/core/text_blocks.h"

#include "platform/core/text.h"

#include <QArrayData>
#include <QByteArrayView>

#include <algorithm>
#include <new>

namespace tunora {

namespace {
using Block = QTypedArrayData<char16_t>;

// More than a block can ever give out, and far from overflowing the count.
constexpr int kBias = 1 << 30;
constexpr std::size_t kMinBlockUnits = 256;
}  // namespace

TextBlocks::~TextBlocks() { finishBlock(); }

void TextBlocks::startBlock(std::size_t units) {
    finishBlock();
    auto [header, data] = Block::allocate(qsizetype(units));
    if (!header) {
        throw std::bad_alloc();
    }
    // Nobody else sees the block yet.
    header->ref_.storeRelaxed(kBias);
    block_ = header;
    next_ = data;
    end_ = data + units;
    given_ = 0;
}

void TextBlocks::finishBlock() noexcept {
    if (!block_) {
        return;
    }
    // What is left is one count per text given out and still alive.
    const int mine = kBias - given_;
    if (block_->ref_.fetchAndAddOrdered(-mine) == mine) {
        Block::deallocate(block_);
    }
    block_ = nullptr;
    next_ = end_ = nullptr;
}

QString TextBlocks::text(std::string_view utf8) {
    const std::size_t n = utf8.size();
    if (n == 0 || n + 1 > kMaxBlockUnits / 4) {
        return textFromValidUtf8(QByteArrayView(utf8.data(), qsizetype(n)));
    }
    // A byte gives at most one unit; one more for the terminating zero.
    if (std::size_t(end_ - next_) < n + 1) {
        const std::size_t units =
            std::max(std::clamp(nextUnits_, kMinBlockUnits, kMaxBlockUnits), n + 1);
        startBlock(units);
        nextUnits_ = std::min(units * 2, kMaxBlockUnits);
    }
    const std::size_t units = decodeValidUtf8(utf8.data(), n, next_);
    next_[units] = u'\0';
    QString text(QString::DataPointer(static_cast<Block*>(block_), next_, qsizetype(units)));
    next_ += units + 1;
    ++given_;
    return text;
}

}  // namespace tunora
