#pragma once

// The distance and the shared runs behind the fuzzy scores, on code points.

#include <cstddef>
#include <string>
#include <vector>

namespace tunora::fuzzy::detail {

// The distance counting insertions and deletions as 1 and substitutions as 2:
// |a| + |b| − 2 × (length of the longest common subsequence).
std::size_t indelDistance(const std::u32string& a, const std::u32string& b);

// (|a| + |b| − indelDistance) / (|a| + |b|); 0 when both are empty.
double similarity(const std::u32string& a, const std::u32string& b);

// A run of `length` equal code points at a[sourcePos…] and b[destPos…].
struct MatchingBlock {
    std::size_t sourcePos = 0;
    std::size_t destPos = 0;
    std::size_t length = 0;
    bool operator==(const MatchingBlock&) const = default;
};

// The runs of equal code points that a and b share, in order, followed by the
// empty block (|a|, |b|, 0): the longest run of the two texts (the earliest
// in `a`, then in `b`, of equally long ones), then the same on each side of
// it, with runs that touch joined. In a `b` of 200 or more code points, those
// occurring more than |b| / 100 + 1 times start no run.
std::vector<MatchingBlock> matchingBlocks(const std::u32string& a, const std::u32string& b);

}  // namespace tunora::fuzzy::detail
