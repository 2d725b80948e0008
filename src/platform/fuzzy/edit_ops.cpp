#include "platform/fuzzy/edit_ops.h"

#include <algorithm>

namespace tunora::fuzzy::detail {

namespace {

enum class Op { Insert, Delete, Replace };

struct EditOp {
    Op type;
    std::size_t sourcePos;
    std::size_t destPos;
};

// The minimal edit script from `a` to `b` after the common prefix and suffix
// are set aside. The cost matrix has (|a'| + 1) rows and (|b'| + 1) columns
// for the middle parts a', b'; the walk back starts at its last cell.
std::vector<EditOp> editOps(const std::u32string& a, const std::u32string& b) {
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
        ++prefix;
    }
    std::size_t len1 = a.size() - prefix;
    std::size_t len2 = b.size() - prefix;
    while (len1 > 0 && len2 > 0 && a[prefix + len1 - 1] == b[prefix + len2 - 1]) {
        --len1;
        --len2;
    }
    const char32_t* s1 = a.data() + prefix;
    const char32_t* s2 = b.data() + prefix;
    const std::size_t rows = len1 + 1;
    const std::size_t cols = len2 + 1;

    std::vector<std::size_t> matrix(rows * cols);
    for (std::size_t j = 0; j < cols; ++j) {
        matrix[j] = j;
    }
    for (std::size_t i = 1; i < rows; ++i) {
        matrix[i * cols] = i;
        for (std::size_t j = 1; j < cols; ++j) {
            const std::size_t diagonal =
                matrix[(i - 1) * cols + j - 1] + (s1[i - 1] != s2[j - 1] ? 1 : 0);
            const std::size_t up = matrix[(i - 1) * cols + j] + 1;
            const std::size_t left = matrix[i * cols + j - 1] + 1;
            matrix[i * cols + j] = std::min({diagonal, up, left});
        }
    }

    std::vector<EditOp> ops(matrix.back());
    std::size_t pos = ops.size();
    std::size_t i = len1;
    std::size_t j = len2;
    int direction = 0;  // -1: last step was an insertion, 1: a deletion
    const auto at = [&](std::size_t r, std::size_t c) { return matrix[r * cols + c]; };
    while (i > 0 || j > 0) {
        const std::size_t here = at(i, j);
        if (direction < 0 && j > 0 && here == at(i, j - 1) + 1) {
            --j;
            ops[--pos] = {Op::Insert, i + prefix, j + prefix};
            continue;
        }
        if (direction > 0 && i > 0 && here == at(i - 1, j) + 1) {
            --i;
            ops[--pos] = {Op::Delete, i + prefix, j + prefix};
            continue;
        }
        if (i > 0 && j > 0 && here == at(i - 1, j - 1) && s1[i - 1] == s2[j - 1]) {
            --i;
            --j;
            direction = 0;
            continue;
        }
        if (i > 0 && j > 0 && here == at(i - 1, j - 1) + 1) {
            --i;
            --j;
            ops[--pos] = {Op::Replace, i + prefix, j + prefix};
            direction = 0;
            continue;
        }
        // Never straight from an insertion to a deletion: the diagonal above
        // would have been cheaper, so only a fresh start turns here.
        if (direction == 0 && j > 0 && here == at(i, j - 1) + 1) {
            --j;
            ops[--pos] = {Op::Insert, i + prefix, j + prefix};
            direction = -1;
            continue;
        }
        if (direction == 0 && i > 0 && here == at(i - 1, j) + 1) {
            --i;
            ops[--pos] = {Op::Delete, i + prefix, j + prefix};
            direction = 1;
            continue;
        }
        // A cell that none of the steps explains cannot occur in a cost
        // matrix built as above; stop rather than loop.
        break;
    }
    ops.erase(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(pos));
    return ops;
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
    const std::vector<EditOp> ops = editOps(a, b);
    std::vector<MatchingBlock> blocks;
    std::size_t sourcePos = 0;
    std::size_t destPos = 0;
    std::size_t k = 0;
    while (k < ops.size()) {
        const EditOp& op = ops[k];
        if (sourcePos < op.sourcePos || destPos < op.destPos) {
            blocks.push_back({sourcePos, destPos, op.sourcePos - sourcePos});
            sourcePos = op.sourcePos;
            destPos = op.destPos;
        }
        // A run of operations of one kind, each starting where the last ended.
        const Op type = op.type;
        do {
            if (type != Op::Insert) {
                ++sourcePos;
            }
            if (type != Op::Delete) {
                ++destPos;
            }
            ++k;
        } while (k < ops.size() && ops[k].type == type && ops[k].sourcePos == sourcePos &&
                 ops[k].destPos == destPos);
    }
    if (sourcePos < a.size() || destPos < b.size()) {
        blocks.push_back({sourcePos, destPos, a.size() - sourcePos});
    }
    blocks.push_back({a.size(), b.size(), 0});
    return blocks;
}

}  // namespace tunora::fuzzy::detail
