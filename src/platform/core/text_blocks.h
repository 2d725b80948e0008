#pragma once

// TextBlocks: the texts a reader makes from one document, laid out one
// after another in shared blocks of characters instead of one allocation
// each.
//
// Each text is an ordinary QString whose counted body is its block: the
// block's count is one per text in it that is alive, and the block goes
// with the last of them, on whatever thread. A text kept from a document
// thus keeps the block it lies in (a few kilobytes), not the document. A
// text behaves as any other QString: a change to it while another text of
// its block lives copies it first, as QString does for any shared body, and
// every text is followed by a terminating zero in its block.
//
// While a block is being filled the builder holds it with a bias, so that
// texts given out and dropped in the meantime never take its count to zero;
// the bias is given back when the builder moves on to the next block or
// goes. No counter is updated per text given out.
//
// The builder belongs to the one thread that reads the document.

#include <QString>

#include <cstddef>
#include <string_view>

namespace tunora {

class TextBlocks {
  public:
    // unitsHint: about how many UTF-16 units the document's texts take;
    // small documents get a first block that fits them.
    explicit TextBlocks(std::size_t unitsHint = 0) noexcept : nextUnits_(unitsHint) {}
    ~TextBlocks();
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // The text of UTF-8 bytes already known to be valid, decoded as
    // textFromValidUtf8 decodes them (a leading U+FEFF is kept). Texts of
    // more than a quarter of a block get an allocation of their own.
    QString text(std::string_view utf8);

    static constexpr std::size_t kMaxBlockUnits = 4096;

  private:
    void startBlock(std::size_t units);
    void finishBlock() noexcept;

    QArrayData* block_ = nullptr;
    char16_t* next_ = nullptr;
    char16_t* end_ = nullptr;
    // Texts given out of the current block.
    int given_ = 0;
    std::size_t nextUnits_;
};

}  // namespace tunora
