#include "platform/fuzzy/edit_ops.h"

#include <algorithm>
#include <unordered_map>

namespace tunora::fuzzy::detail {

namespace {

// The longest run of equal code points inside a[alo…ahi) and b[blo…bhi), the
// one starting earliest in `a` and then earliest in `b` among equally long
// runs. Every code point of `b` may start a run, except in a text of 200 or
// more code points those that occur more than |b| / 100 + 1 times; the run
// found, or an empty one at the start of both ranges, still grows over them.
class LongestMatch {
  public:
    LongestMatch(const std::u32string& a, const std::u32string& b)
        : a_(a), b_(b), previous_(b.size() + 1, 0), current_(b.size() + 1, 0) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            positions_[b[j]].push_back(j);
        }
        if (b.size() >= 200) {
            const std::size_t most = b.size() / 100 + 1;
            std::erase_if(positions_,
                          [most](const auto& entry) { return entry.second.size() > most; });
        }
    }

    MatchingBlock find(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
        MatchingBlock best{alo, blo, 0};
        // previous_[j + 1]: the length of the run ending at a[i - 1] and b[j];
        // only the cells listed in the touched lists are non-zero.
        std::vector<std::size_t> previousTouched;
        std::vector<std::size_t> currentTouched;
        for (std::size_t i = alo; i < ahi; ++i) {
            const auto found = positions_.find(a_[i]);
            if (found != positions_.end()) {
                for (const std::size_t j : found->second) {
                    if (j < blo) {
                        continue;
                    }
                    if (j >= bhi) {
                        break;
                    }
                    const std::size_t length = previous_[j] + 1;
                    current_[j + 1] = length;
                    currentTouched.push_back(j + 1);
                    if (length > best.length) {
                        best = {i + 1 - length, j + 1 - length, length};
                    }
                }
            }
            for (const std::size_t cell : previousTouched) {
                previous_[cell] = 0;
            }
            std::swap(previous_, current_);
            std::swap(previousTouched, currentTouched);
            currentTouched.clear();
        }
        for (const std::size_t cell : previousTouched) {
            previous_[cell] = 0;
        }
        while (best.sourcePos > alo && best.destPos > blo &&
               a_[best.sourcePos - 1] == b_[best.destPos - 1]) {
            --best.sourcePos;
            --best.destPos;
            ++best.length;
        }
        while (best.sourcePos + best.length < ahi && best.destPos + best.length < bhi &&
               a_[best.sourcePos + best.length] == b_[best.destPos + best.length]) {
            ++best.length;
        }
        return best;
    }

  private:
    const std::u32string& a_;
    const std::u32string& b_;
    std::unordered_map<char32_t, std::vector<std::size_t>> positions_;
    std::vector<std::size_t> previous_;
    std::vector<std::size_t> current_;
};

// The longest run inside the given ranges, then the same on each side of it.
void collectBlocks(LongestMatch& longest, std::size_t alo, std::size_t ahi, std::size_t blo,
                   std::size_t bhi, std::vector<MatchingBlock>& blocks) {
    const MatchingBlock block = longest.find(alo, ahi, blo, bhi);
    if (block.length == 0) {
        return;
    }
    if (alo < block.sourcePos && blo < block.destPos) {
        collectBlocks(longest, alo, block.sourcePos, blo, block.destPos, blocks);
    }
    blocks.push_back(block);
    const std::size_t aEnd = block.sourcePos + block.length;
    const std::size_t bEnd = block.destPos + block.length;
    if (aEnd < ahi && bEnd < bhi) {
        collectBlocks(longest, aEnd, ahi, bEnd, bhi, blocks);
    }
}

}  // namespace

std::size_t indelDistance(const std::u32string& a, const std::u32string& b) {
    const std::u32string& shorter = a.size() <= b.size() ? a : b;
    const std::u32string& longer = a.size() <= b.size() ? b : a;
    // Longest common subsequence, one row at a time.
    std::vector<std::size_t> row(shorter.size() + 1, 0);
    for (const char32_t c : longer) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= shorter.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = c == shorter[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return a.size() + b.size() - 2 * row.back();
}

double similarity(const std::u32string& a, const std::u32string& b) {
    const std::size_t total = a.size() + b.size();
    if (total == 0) {
        return 0.0;
    }
    return static_cast<double>(total - indelDistance(a, b)) / static_cast<double>(total);
}

std::vector<MatchingBlock> matchingBlocks(const std::u32string& a, const std::u32string& b) {
    std::vector<MatchingBlock> found;
    LongestMatch longest(a, b);
    collectBlocks(longest, 0, a.size(), 0, b.size(), found);
    // Runs found on either side of a longer one may touch it: join them.
    std::vector<MatchingBlock> blocks;
    for (const MatchingBlock& block : found) {
        if (!blocks.empty() && blocks.back().sourcePos + blocks.back().length == block.sourcePos &&
            blocks.back().destPos + blocks.back().length == block.destPos) {
            blocks.back().length += block.length;
        } else {
            blocks.push_back(block);
        }
    }
    blocks.push_back({a.size(), b.size(), 0});
    return blocks;
}

}  // namespace tunora::fuzzy::detail
