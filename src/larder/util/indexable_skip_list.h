#pragma once

// IndexableSkipList: an ordered map from key to value with positional access
//. Each node has 1 to 12 levels; each further level is half as
// likely as the one below. Every link carries a width: the number of level-0
// steps from the node's predecessor on that level to the node, so the rank of
// a node is the sum of the widths along a search path (nodeAt, rankOf).
//
// Iteration walks level 0 and shows the state of the list at each step. An
// iterator stays safe when the list changes under it: nodes removed while any
// iterator is alive are kept (unlinked) until the last iterator ends, so an
// iterator standing on a removed node goes on from that node's old successor,
// as in a garbage-collected language.
//
// A compare may give each key a hint (Compare::Hint, Compare::hint(key)):
// a value that orders as the key does wherever two hints differ. Every link
// then carries the hint of the node it leads to, so that a step of a search
// mostly decides on the link it stands on and reads the next node only to
// move onto it. A search compares a node once: the node that ends one
// level's walk ends the next level's walk too when it comes again, without a
// compare.

#include "platform/core/error.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tunora::larder {

namespace detail {
struct NoHint {
    friend bool operator==(NoHint, NoHint) { return true; }
};
template <typename Compare, typename K>
struct HintOf {
    using type = NoHint;
};
template <typename Compare, typename K>
requires requires(const K& k) { Compare::hint(k); }
struct HintOf<Compare, K> {
    using type = typename Compare::Hint;
};
}  // namespace detail

template <typename K, typename V, typename Compare>
class IndexableSkipList {
public:
    static constexpr int kMaxHeight = 12;
    using Hint = typename detail::HintOf<Compare, K>::type;

    struct Node;
    // `width` belongs to the node that holds the link (the steps from its
    // predecessor on that level to it); `nextHint` is the hint of `next`.
    struct Link {
        Node* next = nullptr;
        std::size_t width = 0;
        [[no_unique_address]] Hint nextHint{};
    };
    struct Node {
        K key;
        V value;
        int levels;
        Link* links() { return reinterpret_cast<Link*>(reinterpret_cast<char*>(this) + kLinksOffset); }
        const Link* links() const {
            return reinterpret_cast<const Link*>(reinterpret_cast<const char*>(this) + kLinksOffset);
        }
    };

    explicit IndexableSkipList(Compare compare = Compare(), std::optional<std::uint64_t> seed = std::nullopt)
        : compare_(std::move(compare)), rng_(seed ? *seed : std::random_device{}()) {}
    IndexableSkipList(const IndexableSkipList&) = delete;
    IndexableSkipList& operator=(const IndexableSkipList&) = delete;
    ~IndexableSkipList() {
        freeChain(head_[0].next);
        freeGraveyard();
    }

    std::size_t length() const { return length_; }
    int height() const { return height_; }

    // The node of the key, or nullptr. Allocates nothing.
    const Node* getNode(const K& key) const {
        const Hint hint = hintOf(key);
        const Link* links = head_.data();
        const Node* bound = nullptr;
        for (int level = height_ - 1; level >= 0; --level) {
            const Node* next;
            while ((next = links[level].next) != bound && next && compareNext(key, hint, links[level]) > 0) {
                links = next->links();
            }
            bound = next;
        }
        const Node* next = links[0].next;
        return next && compareNext(key, hint, links[0]) == 0 ? next : nullptr;
    }
    Node* getNode(const K& key) { return const_cast<Node*>(std::as_const(*this).getNode(key)); }

    const V* get(const K& key) const {
        const Node* n = getNode(key);
        return n ? &n->value : nullptr;
    }
    bool contains(const K& key) const { return getNode(key) != nullptr; }

    // Puts the value; gives the value displaced, or nothing for a new key.
    // One search both finds an existing key and records where a new node goes.
    std::optional<V> insert(K key, V value) {
        std::array<Link*, kMaxHeight> update{};
        std::array<std::size_t, kMaxHeight> rank{};
        const Hint hint = hintOf(key);
        Link* links = head_.data();
        const Node* bound = nullptr;
        std::size_t position = 0;
        for (int i = height_ - 1; i >= 0; --i) {
            Node* next;
            while ((next = links[i].next) != bound && next && compareNext(key, hint, links[i]) > 0) {
                position += next->links()[i].width;
                links = next->links();
            }
            bound = next;
            update[std::size_t(i)] = links;
            rank[std::size_t(i)] = position;
        }
        if (Node* existing = links[0].next; existing && compareNext(key, hint, links[0]) == 0) {
            std::optional<V> old(std::move(existing->value));
            existing->value = std::move(value);
            return old;
        }
        int level = drawLevel();
        if (level >= height_) {
            level = height_;
            update[std::size_t(level)] = head_.data();
            rank[std::size_t(level)] = 0;
            ++height_;
        }
        Node* node = makeNode(std::move(key), std::move(value), level + 1);
        const std::size_t newRank = rank[0] + 1;
        Link* own = node->links();
        for (int i = 0; i < height_; ++i) {
            Link& before = update[std::size_t(i)][i];
            if (i <= level) {
                own[i].next = before.next;
                own[i].nextHint = before.nextHint;
                before.next = node;
                before.nextHint = hint;
                own[i].width = newRank - rank[std::size_t(i)];
                if (own[i].next) {
                    Link& after = own[i].next->links()[i];
                    after.width = after.width + 1 - own[i].width;
                }
            } else if (before.next) {
                before.next->links()[i].width += 1;
            }
        }
        ++length_;
        return std::nullopt;
    }

    // Fills the list, which must be empty, with entries whose keys are in
    // strictly increasing order: in one pass, without a search per entry.
    // The nodes' levels are drawn as insert() draws them.
    void assignSorted(std::vector<std::pair<K, V>> entries) {
        if (length_ != 0) {
            throw ProgramError(QStringLiteral("IndexableSkipList::assignSorted: the list is not empty"));
        }
        // The last node on each level so far (the head before any), and its rank.
        std::array<Link*, kMaxHeight> last{};
        std::array<std::size_t, kMaxHeight> lastRank{};
        last.fill(head_.data());
        std::size_t rank = 0;
        for (auto& [key, value] : entries) {
            int level = drawLevel();
            if (level >= height_) {
                level = height_;
                ++height_;
            }
            const Hint hint = hintOf(key);
            Node* node = makeNode(std::move(key), std::move(value), level + 1);
            ++rank;
            Link* own = node->links();
            for (int i = 0; i <= level; ++i) {
                last[std::size_t(i)][i].next = node;
                last[std::size_t(i)][i].nextHint = hint;
                own[i].width = rank - lastRank[std::size_t(i)];
                last[std::size_t(i)] = own;
                lastRank[std::size_t(i)] = rank;
            }
        }
        length_ = rank;
    }

    // Removes the key; gives the value removed, or nothing.
    std::optional<V> remove(const K& key) {
        std::array<Link*, kMaxHeight> update{};
        const Hint hint = hintOf(key);
        Link* links = head_.data();
        const Node* bound = nullptr;
        for (int i = height_ - 1; i >= 0; --i) {
            Node* next;
            while ((next = links[i].next) != bound && next && compareNext(key, hint, links[i]) > 0) {
                links = next->links();
            }
            bound = next;
            update[std::size_t(i)] = links;
        }
        Node* node = links[0].next;
        if (!node || compareNext(key, hint, links[0]) != 0) {
            return std::nullopt;
        }
        const Link* own = node->links();
        for (int i = 0; i < height_; ++i) {
            Link& before = update[std::size_t(i)][i];
            if (i < node->levels) {
                before.next = own[i].next;
                before.nextHint = own[i].nextHint;
                if (own[i].next) {
                    own[i].next->links()[i].width += own[i].width - 1;
                }
            } else if (before.next) {
                before.next->links()[i].width -= 1;
            }
        }
        if (node->levels == height_ && height_ > 1 && head_[std::size_t(height_ - 1)].next == nullptr) {
            --height_;
        }
        --length_;
        std::optional<V> removed(node->value);
        retire(node);
        return removed;
    }

    void clear() {
        Node* first = head_[0].next;
        for (Link& l : head_) {
            l = Link{};
        }
        height_ = 1;
        length_ = 0;
        if (liveIterators_ > 0) {
            for (Node* n = first; n; n = n->links()[0].next) {
                graveyard_.push_back(n);
            }
        } else {
            freeChain(first);
        }
    }

    // The node at a 0-based position in key order; ProgramError out of range.
    const Node& nodeAt(std::size_t index) const {
        if (index >= length_) {
            throw ProgramError(QStringLiteral("RangeError (index): Invalid value: Not in inclusive range 0..%1: %2")
                                   .arg(qsizetype(length_) - 1)
                                   .arg(index));
        }
        const std::size_t target = index + 1;
        const Link* links = head_.data();
        const Node* node = nullptr;
        std::size_t position = 0;
        for (int i = height_ - 1; i >= 0; --i) {
            while (links[i].next && position + links[i].next->links()[i].width <= target) {
                position += links[i].next->links()[i].width;
                node = links[i].next;
                links = node->links();
            }
            if (position == target) {
                break;
            }
        }
        return *node;
    }
    const K& keyAt(std::size_t index) const { return nodeAt(index).key; }
    const V& valueAt(std::size_t index) const { return nodeAt(index).value; }

    // The 0-based position of the key, or nothing.
    std::optional<std::size_t> indexOf(const K& key) const {
        const Hint hint = hintOf(key);
        const Link* links = head_.data();
        const Node* bound = nullptr;
        std::size_t position = 0;
        for (int level = height_ - 1; level >= 0; --level) {
            const Node* next;
            while ((next = links[level].next) != bound && next && compareNext(key, hint, links[level]) > 0) {
                position += next->links()[level].width;
                links = next->links();
            }
            bound = next;
        }
        const Node* next = links[0].next;
        if (next && compareNext(key, hint, links[0]) == 0) {
            return position;
        }
        return std::nullopt;
    }

    // Iteration over the nodes on level 0.
    class iterator {
    public:
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const IndexableSkipList* list, const Node* node) : list_(list), node_(node) { attach(); }
        iterator(const iterator& o) : list_(o.list_), node_(o.node_) { attach(); }
        iterator& operator=(const iterator& o) {
            if (this != &o) {
                detach();
                list_ = o.list_;
                node_ = o.node_;
                attach();
            }
            return *this;
        }
        ~iterator() { detach(); }
        const Node& operator*() const { return *node_; }
        const Node* operator->() const { return node_; }
        iterator& operator++() {
            node_ = node_->links()[0].next;
            if (!node_) {
                detach();
            }
            return *this;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.node_ == b.node_; }

    private:
        void attach() {
            if (list_ && node_) {
                ++list_->liveIterators_;
            } else {
                list_ = nullptr;
            }
        }
        void detach() {
            if (list_) {
                if (--list_->liveIterators_ == 0) {
                    const_cast<IndexableSkipList*>(list_)->freeGraveyard();
                }
                list_ = nullptr;
            }
        }
        const IndexableSkipList* list_ = nullptr;
        const Node* node_ = nullptr;
    };

    iterator begin() const { return iterator(this, head_[0].next); }
    iterator end() const { return iterator(); }

    // Checks links, order, widths and counts; a description of the first
    // fault, or nothing. For tests.
    std::optional<std::string> checkInvariants() const {
        std::vector<const Node*> nodes;
        for (const Node* n = head_[0].next; n; n = n->links()[0].next) {
            if (!nodes.empty() && compare_(nodes.back()->key, n->key) >= 0) {
                return "level 0 out of order";
            }
            if (n->levels < 1 || n->levels > kMaxHeight || n->levels > height_) {
                return "node level out of range";
            }
            nodes.push_back(n);
        }
        if (nodes.size() != length_) {
            return "length differs from the node count";
        }
        if (height_ < 1 || height_ > kMaxHeight) {
            return "height out of range";
        }
        for (int i = height_; i < kMaxHeight; ++i) {
            if (head_[std::size_t(i)].next) {
                return "head link above the height";
            }
        }
        for (int i = 0; i < height_; ++i) {
            // The nodes of level i, in order, must be exactly those with more than i levels.
            std::size_t previousRank = 0;
            std::size_t expectIndex = 0;
            const Link* before = &head_[std::size_t(i)];
            for (const Node* n = head_[std::size_t(i)].next; n; before = &n->links()[i], n = n->links()[i].next) {
                if (!(before->nextHint == hintOf(n->key))) {
                    return "wrong hint on level " + std::to_string(i);
                }
                while (expectIndex < nodes.size() && nodes[expectIndex]->levels <= i) {
                    ++expectIndex;
                }
                if (expectIndex >= nodes.size() || nodes[expectIndex] != n) {
                    return "level " + std::to_string(i) + " skips a node of that level";
                }
                const std::size_t rank = expectIndex + 1;
                if (n->links()[i].width != rank - previousRank) {
                    return "wrong width on level " + std::to_string(i);
                }
                previousRank = rank;
                ++expectIndex;
            }
            while (expectIndex < nodes.size()) {
                if (nodes[expectIndex]->levels > i) {
                    return "level " + std::to_string(i) + " ends early";
                }
                ++expectIndex;
            }
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t kLinksOffset = (sizeof(Node) + alignof(Link) - 1) / alignof(Link) * alignof(Link);

    // 0..11: one more level for each fair draw of 0 before the first 1.
    int drawLevel() {
        int level = 0;
        while (true) {
            if (bitsLeft_ == 0) {
                bits_ = rng_();
                bitsLeft_ = 64;
            }
            const bool one = bits_ & 1;
            bits_ >>= 1;
            --bitsLeft_;
            if (one || level == kMaxHeight - 1) {
                return level;
            }
            ++level;
        }
    }

    static Hint hintOf(const K& key) {
        if constexpr (std::is_same_v<Hint, detail::NoHint>) {
            return {};
        } else {
            return Compare::hint(key);
        }
    }

    // compare_(key, the key `link` leads to), on the link's hint of it where
    // the hints differ.
    int compareNext(const K& key, const Hint& hint, const Link& link) const {
        if constexpr (!std::is_same_v<Hint, detail::NoHint>) {
            if (hint != link.nextHint) {
                return hint < link.nextHint ? -1 : 1;
            }
        }
        return compare_(key, link.next->key);
    }

    Node* makeNode(K key, V value, int levels) {
        void* memory = ::operator new(kLinksOffset + sizeof(Link) * std::size_t(levels));
        Node* node = new (memory) Node{std::move(key), std::move(value), levels};
        Link* links = node->links();
        for (int i = 0; i < levels; ++i) {
            new (links + i) Link{};
        }
        return node;
    }

    static void destroyNode(Node* node) {
        node->~Node();
        ::operator delete(static_cast<void*>(node));
    }

    static void freeChain(Node* n) {
        while (n) {
            Node* next = n->links()[0].next;
            destroyNode(n);
            n = next;
        }
    }

    void retire(Node* node) {
        if (liveIterators_ > 0) {
            graveyard_.push_back(node);
        } else {
            destroyNode(node);
        }
    }

    void freeGraveyard() {
        for (Node* n : graveyard_) {
            destroyNode(n);
        }
        graveyard_.clear();
    }

    Compare compare_;
    std::mt19937_64 rng_;
    std::uint64_t bits_ = 0;
    int bitsLeft_ = 0;
    std::array<Link, kMaxHeight> head_{};
    int height_ = 1;
    std::size_t length_ = 0;
    mutable std::size_t liveIterators_ = 0;
    std::vector<Node*> graveyard_;
};

}  // namespace tunora::larder
