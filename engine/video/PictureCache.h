#pragma once

#include <QImage>

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace engine::video {

// Decoded pictures by stream and packet, the least recently used dropped
// first once their bytes pass the budget. The budget counts every entry's
// full size even where entries share pixels (a failed packet repeats the last
// good picture), so it is an upper bound on what the cache holds.
class PictureCache {
public:
    explicit PictureCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // Null when absent; a hit becomes the most recently used.
    const QImage* find(const void* stream, int packet);
    void insert(const void* stream, int packet, QImage picture);
    // Drops every picture of a stream that is going away.
    void forget(const void* stream);
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }

private:
    using Key = std::pair<const void*, int>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.first) * 31 + std::hash<int>()(k.second);
        }
    };
    struct Entry {
        Key key;
        QImage picture;
    };

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

} // namespace engine::video
