#pragma once

// The edit-distance machinery behind the fuzzy scores, on code points.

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

// The runs that a minimal edit script (insert, delete and replace each
// costing 1) from `a` to `b` leaves unchanged, in order, followed by the
// empty block (|a|, |b|, 0). The script is the one found by walking the cost
// matrix back from its end, keeping the direction of the last step where the
// costs allow, then preferring a kept or replaced character.
std::vector<MatchingBlock> matchingBlocks(const std::u32string& a, const std::u32string& b);

}  // namespace tunora::fuzzy::detail
