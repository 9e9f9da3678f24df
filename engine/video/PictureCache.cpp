/*
 * Keeps pictures in a list ordered most recently used first, with a hash map from (stream, packet)
 * to list positions, so find and insert reach an entry without a scan. bytes_ is the sum of every
 * entry's size, and insert evicts from the tail while it is over budget.
 */
#include "PictureCache.h"

namespace engine::video {

const QImage* PictureCache::find(const void* stream, int packet)
{
    const auto it = index_.find({stream, packet});
    if (it == index_.end())
        return nullptr;
    // splice moves the node without invalidating the iterator stored in index_, so the map stays
    // valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->picture;
}

void PictureCache::forget(const void* stream)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->key.first != stream) {
            ++it;
            continue;
        }
        bytes_ -= std::size_t(it->picture.sizeInBytes());
        index_.erase(it->key);
        it = entries_.erase(it);
    }
}

void PictureCache::insert(const void* stream, int packet, QImage picture)
{
    const Key key{stream, packet};
    // A repeated key first removes the old entry and its bytes, so bytes_ never counts a key
    // twice.
    if (const auto it = index_.find(key); it != index_.end()) {
        bytes_ -= std::size_t(it->second->picture.sizeInBytes());
        entries_.erase(it->second);
        index_.erase(it);
    }
    const auto size = std::size_t(picture.sizeInBytes());
    // The newest entry always stays, even alone over the budget: it is the
    // picture on screen.
    entries_.push_front({key, std::move(picture)});
    index_.emplace(key, entries_.begin());
    bytes_ += size;
    // With a 10 MB budget and 4 MB pictures, the third insert reaches 12 MB and drops the oldest,
    // leaving 8 MB.
    while (bytes_ > budget_ && entries_.size() > 1) {
        const Entry& oldest = entries_.back();
        bytes_ -= std::size_t(oldest.picture.sizeInBytes());
        index_.erase(oldest.key);
        entries_.pop_back();
    }
}

} // namespace engine::video
