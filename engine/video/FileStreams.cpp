/*
 * Keeps each script stream's FilePlayback in a map by id and each video object's Viewer in a map
 * by instance serial, and forwards every MediaStreams call to the playback found by id, doing
 * nothing for an id it does not know. Status events from play, seek and advance of all streams
 * collect in one shared vector until takeEvents hands them over. Drawing reads pictures through
 * the viewers: attachVideo and clearVideo set which stream a viewer follows and from which picture
 * number it shows something, and takePicturesChanged compares each stream's picture number with
 * the one the viewer last saw.
 */
#include "FileStreams.h"

#include <algorithm>

namespace engine::video {

FileStreams::FileStreams(timeline::MediaSoundSink* sound, io::Diagnostics* diagnostics)
    : sound_(sound), diagnostics_(diagnostics)
{
}

FileStreams::~FileStreams() = default;

FilePlayback* FileStreams::find(timeline::MediaStreamId stream) const
{
    // An unknown id gives null, and so does 0, since nextId_ starts at 1; every forwarding method
    // relies on this to ignore ids that name no stream.
    auto it = streams_.find(stream);
    return it == streams_.end() ? nullptr : it->second.get();
}

void FileStreams::advance(double seconds)
{
    // streams_ is a std::map, so streams advance in id order and their events land in events_ in
    // that order.
    for (auto& [id, stream] : streams_)
        stream->advance(seconds, events_);
}

const QImage* FileStreams::shownBy(const Viewer& viewer) const
{
    const FilePlayback* stream = find(viewer.stream);
    if (!stream || stream->picture().isNull())
        return nullptr;
    // A cleared viewer hides pictures up to and including the number recorded at clearing: cleared
    // at 7, it shows again only once the stream reaches picture 8.
    if (viewer.clearedAt && stream->pictureNumber() <= *viewer.clearedAt)
        return nullptr;
    return &stream->picture();
}

std::optional<FileStreams::Picture> FileStreams::pictureFor(std::uint32_t instanceSerial) const
{
    auto it = viewers_.find(instanceSerial);
    // No entry, or stream 0, means nothing is attached: nullopt lets the object draw its own
    // frames, while an attached stream with nothing to show gives a null image.
    if (it == viewers_.end() || !it->second.stream)
        return std::nullopt;
    const QImage* shown = shownBy(it->second);
    return Picture{shown ? *shown : QImage(), it->second.smoothing};
}

bool FileStreams::takePicturesChanged()
{
    // A viewer change from attach, clear or smoothing counts even when no picture number moved,
    // and the flag resets here.
    bool changed = std::exchange(viewersChanged_, false);
    for (auto& [serial, viewer] : viewers_) {
        const FilePlayback* stream = find(viewer.stream);
        const std::uint64_t number = stream ? stream->pictureNumber() : 0;
        // lastSeen is updated for every viewer even after an earlier one already changed, so the
        // next call compares against current numbers; a stream that cannot be found counts as
        // number 0.
        changed = changed || number != viewer.lastSeen;
        viewer.lastSeen = number;
    }
    return changed;
}

bool FileStreams::anyRunning() const
{
    return std::any_of(streams_.begin(), streams_.end(), [](const auto& entry) { return entry.second->isRunning(); });
}

timeline::MediaStreamId FileStreams::createStream()
{
    // Ids grow from 1 and are not reused, and nothing in this class erases a stream: close only
    // stops its playback.
    const timeline::MediaStreamId id = nextId_++;
    streams_.emplace(id, std::make_unique<FilePlayback>(id, sound_, diagnostics_));
    return id;
}

void FileStreams::play(timeline::MediaStreamId stream, const std::string& path)
{
    if (FilePlayback* playback = find(stream))
        playback->play(path, events_);
}

void FileStreams::pause(timeline::MediaStreamId stream, bool paused)
{
    if (FilePlayback* playback = find(stream))
        playback->pause(paused);
}

bool FileStreams::isPaused(timeline::MediaStreamId stream) const
{
    const FilePlayback* playback = find(stream);
    return playback && playback->isPaused();
}

void FileStreams::seek(timeline::MediaStreamId stream, double seconds)
{
    if (FilePlayback* playback = find(stream))
        playback->seek(seconds, events_);
}

void FileStreams::close(timeline::MediaStreamId stream)
{
    if (FilePlayback* playback = find(stream))
        playback->close();
}

double FileStreams::time(timeline::MediaStreamId stream) const
{
    const FilePlayback* playback = find(stream);
    return playback ? playback->time() : 0;
}

std::uint64_t FileStreams::bytesLoaded(timeline::MediaStreamId stream) const
{
    const FilePlayback* playback = find(stream);
    return playback ? playback->bytesLoaded() : 0;
}

std::uint64_t FileStreams::bytesTotal(timeline::MediaStreamId stream) const
{
    const FilePlayback* playback = find(stream);
    return playback ? playback->bytesTotal() : 0;
}

std::optional<timeline::MediaInfo> FileStreams::info(timeline::MediaStreamId stream) const
{
    const FilePlayback* playback = find(stream);
    return playback ? playback->info() : std::nullopt;
}

std::vector<timeline::MediaEvent> FileStreams::takeEvents()
{
    // Hands over all events gathered so far and leaves the vector empty for the next batch.
    return std::exchange(events_, {});
}

void FileStreams::attachVideo(std::uint32_t instanceSerial, timeline::MediaStreamId stream)
{
    viewersChanged_ = true;
    Viewer& viewer = viewers_[instanceSerial];
    // An unknown stream id attaches 0, which later reads as no attachment; attaching again also
    // drops any earlier clear.
    viewer.stream = find(stream) ? stream : 0;
    viewer.clearedAt.reset();
}

void FileStreams::clearVideo(std::uint32_t instanceSerial)
{
    auto it = viewers_.find(instanceSerial);
    if (it == viewers_.end())
        return;
    const FilePlayback* stream = find(it->second.stream);
    it->second.clearedAt = stream ? stream->pictureNumber() : 0;
    viewersChanged_ = true;
}

QSize FileStreams::videoSize(std::uint32_t instanceSerial) const
{
    auto it = viewers_.find(instanceSerial);
    const QImage* shown = it == viewers_.end() ? nullptr : shownBy(it->second);
    // The size of what the viewer shows right now: 0 x 0 when nothing is attached, or after a
    // clear until a newer picture arrives.
    return shown ? shown->size() : QSize(0, 0);
}

void FileStreams::setVideoSmoothing(std::uint32_t instanceSerial, bool smoothing)
{
    // Smoothing is the object's own, kept even before a stream is attached.
    Viewer& viewer = viewers_[instanceSerial];
    // Only a real change of the setting marks the viewers changed.
    viewersChanged_ = viewersChanged_ || viewer.smoothing != smoothing;
    viewer.smoothing = smoothing;
}

} // namespace engine::video
