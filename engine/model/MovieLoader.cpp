/*
 * Loads a movie from file bytes into a `Movie`. `SwfFile` unwraps and decompresses the file,
 * `MovieHeader` reads the stage, frame rate and frame count, and a `Loader` then walks the tag
 * list. The `Loader` sends timeline tags to a `TimelineBuilder` and stores definitions in the
 * dictionary, keeping the first definition of each id. Sprites re-enter `readTimeline` with their
 * own id, and certain tags are refused inside them. After the tags, the video streams are
 * finished, every lazy part may be decoded, and the frame count is checked. Every irregularity
 * becomes a line in `Movie::problems`; only failures to open or read the file throw.
 */
#include "MovieLoader.h"

#include "BitmapReader.h"
#include "ButtonReader.h"
#include "FontReader.h"
#include "MorphShapeReader.h"
#include "TextReader.h"
#include "OtherCharacter.h"
#include "PlaceObjectReader.h"
#include "ProblemLog.h"
#include "Records.h"
#include "io/TagCode.h"
#include "ShapeReader.h"
#include "SoundReader.h"
#include "Sprite.h"
#include "TimelineBuilder.h"
#include "VideoStreamReader.h"
#include "io/Error.h"
#include "io/MovieHeader.h"
#include "io/SwfFile.h"
#include "io/TagCode.h"
#include "io/TagNames.h"
#include "io/TagReader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace engine::model {
namespace {

using T = io::TagCode;

// Tags that define a character whose id is their first field.
bool definesCharacter(int code)
{
    // Used twice: to refuse definitions inside sprites, and to keep definitions that have no
    // reader of their own as `OtherCharacter`.
    switch (static_cast<T>(code)) {
    case T::DefineShape:
    case T::DefineBits:
    case T::DefineButton:
    case T::DefineFont:
    case T::DefineText:
    case T::DefineSound:
    case T::DefineBitsLossless:
    case T::DefineBitsJpeg2:
    case T::DefineShape2:
    case T::DefineShape3:
    case T::DefineText2:
    case T::DefineButton2:
    case T::DefineBitsJpeg3:
    case T::DefineBitsLossless2:
    case T::DefineEditText:
    case T::DefineSprite:
    case T::DefineMorphShape:
    case T::DefineFont2:
    case T::DefineVideoStream:
    case T::DefineFont3:
    case T::DefineShape4:
    case T::DefineMorphShape2:
    case T::DefineBinaryData:
    case T::DefineBitsJpeg4:
    case T::DefineFont4:
        return true;
    default:
        return false;
    }
}

bool isAssignedCode(int code)
{
    return io::isAssignedTagCode(code);
}

// One `Loader` serves the whole movie. `lead_`, the JPEG tables and the video collector carry
// state from tag to tag, including across nested sprite timelines.
class Loader {
public:
    Loader(Movie& movie, ProblemLog& problems) : movie_(movie), problems_(problems) {}

    void readTimeline(std::span<const std::uint8_t> data, Timeline& timeline, int spriteId)
    {
        // A sprite id of 0 stands for the root timeline in every message.
        const std::string owner = spriteId ? "sprite " + std::to_string(spriteId) : "the movie";
        io::TagReader tags(data);
        TimelineBuilder builder(timeline);
        std::optional<std::size_t> unknownRun; // where the unknown tags just read began
        while (auto tag = tags.next()) {
            ++movie_.tagCounts[tag->code];
            // `lead_` is computed before the run is updated, so it describes the unknown tags just
            // before this one. For example, a run starting at byte 40 with this body at byte 70
            // gives a 30-byte lead, which includes this tag's header.
            lead_ = unknownRun ? data.subspan(*unknownRun, std::size_t(tag->body.data() - data.data()) - *unknownRun)
                               : std::span<const std::uint8_t>{};
            // The run starts at the first unknown tag after a known one, and ends at the next
            // known tag.
            if (isAssignedCode(tag->code))
                unknownRun.reset();
            else if (!unknownRun)
                unknownRun = tag->offset;
            // A body cut short is still parsed; its readers overrun instead of reading past it.
            if (tag->cutShort) {
                problems_.add("tag " + std::to_string(tag->code) + " in " + owner + " claims "
                              + std::to_string(tag->declaredLength) + " bytes but only "
                              + std::to_string(tag->body.size()) + " remain");
            }
            // Each tag gets its own reader over just its body, so an overrun stays inside that
            // tag.
            io::ByteReader in(tag->body);
            readTag(tag->code, in, builder, spriteId, owner);
        }
        if (tags.headerCutShort())
            problems_.add("the tag list of " + owner + " ends inside a tag header");
        if (!tags.sawEnd())
            problems_.add("the tag list of " + owner + " has no End tag");
        if (tags.trailingBytes())
            problems_.add(std::to_string(tags.trailingBytes()) + " bytes after the End tag of " + owner + " ignored");
        // Pending control tags are reported only if the timeline also has ShowFrames before them.
        if (builder.finish() && timeline.showFrameCount > 0)
            problems_.add("control tags after the last ShowFrame of " + owner + " form a final frame");
    }

private:
    // The actions of the tag being read, with the unknown tags just ahead of
    // it when there are any: obfuscated movies branch back into those.
    std::shared_ptr<const ActionBytes> actionsWithLead(std::span<const std::uint8_t> actions) const
    {
        auto kept = std::make_shared<ActionBytes>();
        // The action bytes lie in the current body, after the lead. The kept bytes run from the
        // lead's start through the actions' end, and `start` marks where the actions begin. For
        // example, a 30-byte lead at 100 and 10 action bytes at 136 give 46 bytes with a start of
        // 36.
        if (!lead_.empty() && actions.data() >= lead_.data() + lead_.size()) {
            kept->bytes.assign(lead_.data(), actions.data() + actions.size());
            kept->start = std::size_t(actions.data() - lead_.data());
        } else {
            kept->bytes.assign(actions.begin(), actions.end());
        }
        return kept;
    }

    // Sprites and buttons take the grid on a copy, as the dictionary holds
    // finished characters; a grid with no area scales the object as a whole.
    void readScalingGrid(io::ByteReader& in)
    {
        const std::uint16_t id = in.u16();
        const QRectF grid = readRect(in);
        if (in.overrun()) {
            problems_.add("a DefineScalingGrid tag is too short to use");
            return;
        }
        // A grid with no area is dropped without a message.
        if (grid.width() <= 0 || grid.height() <= 0)
            return;
        // Ids that name neither a sprite nor a button are ignored. The copy replaces the
        // dictionary entry; pointers taken earlier keep the old character.
        if (const Sprite* sprite = movie_.character<Sprite>(id)) {
            auto copy = std::make_shared<Sprite>(*sprite);
            copy->scalingGrid = grid;
            movie_.characters[id] = std::move(copy);
        } else if (const Button* button = movie_.character<Button>(id)) {
            auto copy = std::make_shared<Button>(*button);
            copy->scalingGrid = grid;
            movie_.characters[id] = std::move(copy);
        }
    }

    void readTag(int code, io::ByteReader& in, TimelineBuilder& builder, int spriteId, const std::string& owner)
    {
        // Timeline tags are handled first, since they are allowed in both the root and sprites.
        switch (static_cast<T>(code)) {
        case T::ShowFrame:
            builder.showFrame();
            return;
        case T::PlaceObject:
        case T::PlaceObject2:
        case T::PlaceObject3: {
            PlaceObject place;
            if (readPlaceObject(code, in, place)) {
                if (place.clipActions && !lead_.empty())
                    place.clipActions = actionsWithLead(in.data().last(place.clipActions->bytes.size()));
                builder.add(std::move(place));
            }
            else
                problems_.add("a PlaceObject tag in " + owner + " is too short to use");
            return;
        }
        case T::RemoveObject:
        case T::RemoveObject2: {
            if (code == io::code(T::RemoveObject))
                in.u16(); // the character; the depth alone decides
            // The depth alone identifies what is removed.
            RemoveObject remove{in.u16()};
            if (in.overrun())
                problems_.add("a RemoveObject tag in " + owner + " is too short to use");
            else
                builder.add(remove);
            return;
        }
        case T::DoAction:
            builder.add(DoAction{actionsWithLead(in.rest())});
            return;
        case T::FrameLabel:
            builder.label(in.string());
            return;
        case T::VideoFrame:
            // A stream's packets stand in the timeline it plays in, the main
            // one or a sprite's.
            videoFrames_.addFrame(in, problems_, owner);
            return;
        default:
            break;
        }
        if (readTimelineSoundTag(code, in, builder, owner))
            return;

        // Inside a sprite, only the tags handled above apply. Definitions and movie-wide tags are
        // logged, while other known tags are ignored.
        if (spriteId) {
            if (definesCharacter(code) || code == io::code(T::SetBackgroundColor) || code == io::code(T::FileAttributes))
                problems_.add("tag " + std::to_string(code) + " is not allowed inside a sprite and was skipped");
            else if (!isAssignedCode(code))
                problems_.add("unknown tag code " + std::to_string(code) + " skipped");
            return;
        }

        switch (static_cast<T>(code)) {
        case T::SetBackgroundColor:
            // Shorter bodies leave the default white background.
            if (in.remaining() >= 3)
                movie_.background = readRgb(in);
            return;
        case T::FileAttributes:
            // Only bit 0x08 of the first byte is used.
            movie_.actionScript3 = in.u8() & 0x08;
            return;
        case T::DoInitAction: {
            std::uint16_t sprite = in.u16();
            const auto code = in.rest();
            if (in.overrun())
                problems_.add("a DoInitAction tag is too short to use");
            else
                builder.addInitAction(InitAction{sprite, actionsWithLead(code)});
            return;
        }
        case T::ScriptLimits: {
            std::uint16_t depth = in.u16();
            std::uint16_t seconds = in.u16();
            // The limits are applied only when both fields fit.
            if (!in.overrun()) {
                movie_.maxRecursionDepth = depth;
                movie_.scriptTimeoutSeconds = seconds;
            }
            return;
        }
        case T::DefineShape:
        case T::DefineShape2:
        case T::DefineShape3:
        case T::DefineShape4: {
            // `claimId` only peeks, so `readShape` reads the id again itself.
            if (!claimId(in, code))
                return;
            define(readShape(code, in, problems_));
            return;
        }
        case T::DefineFont:
        case T::DefineFont2:
        case T::DefineFont3:
            if (claimId(in, code))
                define(readFont(code, in, movie_.version, problems_));
            return;
        case T::DefineFontInfo:
        case T::DefineFontInfo2:
            // The font is replaced by an enriched copy, so the info tag must come after the font.
            if (const Font* font = movie_.character<Font>(in.u16()))
                movie_.characters[font->id] = withFontInfo(*font, code, in, movie_.version);
            else
                problems_.add("font information for a font that is not defined was skipped");
            return;
        case T::DefineText:
        case T::DefineText2:
            if (claimId(in, code))
                define(readText(code, in, movie_.characters, problems_));
            return;
        case T::DefineEditText:
            if (claimId(in, code))
                define(readEditText(in, movie_.characters));
            return;
        case T::DefineButton:
        case T::DefineButton2:
            if (claimId(in, code))
                define(readButton(code, in, problems_));
            return;
        case T::DefineButtonCxform:
            // A colour transform for a missing button is dropped silently.
            if (const Button* button = movie_.character<Button>(in.u16()))
                movie_.characters[button->id] = withButtonColorTransform(*button, in);
            return;
        case T::DefineScalingGrid:
            readScalingGrid(in);
            return;
        case T::JpegTables:
            // Only the first `JpegTables` tag counts; later ones are ignored.
            if (!sawJpegTables_) {
                sawJpegTables_ = true;
                const auto tables = in.rest();
                jpegTables_->assign(tables.begin(), tables.end());
            }
            return;
        case T::DefineBits:
            if (claimId(in, code)) {
                const std::uint16_t id = in.u16();
                const auto data = in.rest();
                // Decoding is deferred. The lambda holds the shared tables vector itself, not a
                // copy, so a `JpegTables` tag later in the file still reaches decodes run after
                // loading.
                define(std::make_shared<Bitmap>(
                    id, [tables = std::shared_ptr<const std::vector<std::uint8_t>>(jpegTables_), id,
                         bytes = std::vector<std::uint8_t>(data.begin(), data.end())](ProblemLog& log) {
                        std::string problem;
                        QImage image = decodeDefineBits(*tables, bytes, problem);
                        if (!problem.empty())
                            log.add("bitmap " + std::to_string(id) + ": " + problem);
                        return image;
                    }));
            }
            return;
        case T::DefineBitsLossless:
        case T::DefineBitsJpeg2:
        case T::DefineBitsJpeg3:
        case T::DefineBitsLossless2:
        case T::DefineBitsJpeg4:
            if (claimId(in, code))
                define(readBitmap(code, in));
            return;
        case T::DefineMorphShape:
        case T::DefineMorphShape2:
            if (claimId(in, code))
                define(readMorphShape(code, in, problems_));
            return;
        case T::DefineVideoStream:
            if (claimId(in, code)) {
                auto stream = readVideoStream(in, problems_);
                // The stream is registered with the collector so that its `VideoFrame` packets can
                // find it.
                videoFrames_.addStream(stream);
                define(std::move(stream));
            }
            return;
        case T::DefineSound:
            if (claimId(in, code)) {
                if (auto sound = readDefineSound(in))
                    define(std::move(sound));
                else
                    problems_.add("a DefineSound tag is too short to use");
            }
            return;
        case T::DefineButtonSound:
            if (const Button* button = movie_.character<Button>(in.u16()))
                movie_.characters[button->id] = withButtonSounds(*button, in);
            else
                problems_.add("button sounds for a button that is not defined were skipped");
            return;
        case T::ExportAssets:
            readExports(in);
            return;
        case T::DefineSprite: {
            if (!claimId(in, code))
                return;
            auto sprite = std::make_shared<Sprite>(in.u16());
            // The declared count is stored as given; the real count comes from the ShowFrames read
            // below.
            sprite->timeline.declaredFrameCount = in.u16();
            // Sprites cannot nest definitions, so this reads one level only.
            readTimeline(in.rest(), sprite->timeline, sprite->id);
            define(std::move(sprite));
            return;
        }
        default:
            break;
        }

        // Definition tags without their own case keep their id and code, so a placement can still
        // find them.
        if (definesCharacter(code)) {
            if (claimId(in, code))
                define(std::make_shared<OtherCharacter>(io::ByteReader(in).u16(), code));
        } else if (!isAssignedCode(code)) {
            problems_.add("unknown tag code " + std::to_string(code) + " skipped");
        }
    }

    // Sound tags that belong to a timeline, the root's or a sprite's.
    bool readTimelineSoundTag(int code, io::ByteReader& in, TimelineBuilder& builder, const std::string& owner)
    {
        using io::TagCode;
        // Returns true once the tag is handled, so `readTag` stops there.
        switch (static_cast<TagCode>(code)) {
        case TagCode::StartSound:
        case TagCode::StartSound2: {
            auto start = code == io::code(TagCode::StartSound) ? readStartSound(in) : readStartSound2(in);
            if (start)
                builder.add(std::make_shared<const StartSound>(std::move(*start)));
            else
                problems_.add("a StartSound tag in " + owner + " is too short to use");
            return true;
        }
        case TagCode::SoundStreamHead:
        case TagCode::SoundStreamHead2: {
            auto head = readSoundStreamHead(in);
            if (!head)
                problems_.add("a SoundStreamHead tag in " + owner + " is too short to use");
            else if (builder.timeline().streamHead)
                problems_.add("a second SoundStreamHead in " + owner + " was skipped");
            else
                builder.timeline().streamHead = *head;
            return true;
        }
        case TagCode::SoundStreamBlock: {
            const auto data = in.rest();
            // The block's bytes are copied into a shared vector, since the tag body is not kept.
            builder.add(SoundStreamBlock{std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end())});
            return true;
        }
        default:
            return false;
        }
    }

    void readExports(io::ByteReader& in)
    {
        // The loop stops at the first overrun, and a name cut short is not added. With a duplicate
        // name, `emplace` keeps the first id.
        const int count = in.u16();
        for (int i = 0; i < count && !in.overrun(); ++i) {
            const std::uint16_t id = in.u16();
            std::string name = in.string();
            if (!in.overrun())
                movie_.exports.emplace(std::move(name), id);
        }
        if (in.overrun())
            problems_.add("an ExportAssets tag ends inside its list");
    }

    // Whether the id at the reader's position is free to define; the first
    // definition of an id is the one kept.
    bool claimId(const io::ByteReader& in, int code)
    {
        // It reads from a copy, so the caller's reader still starts at the id.
        io::ByteReader peek = in;
        const std::uint16_t id = peek.u16();
        if (peek.overrun()) {
            problems_.add("definition tag " + std::to_string(code) + " is too short to hold an id");
            return false;
        }
        if (movie_.characters.count(id)) {
            problems_.add("character " + std::to_string(id) + " is defined twice; the first is kept");
            return false;
        }
        return true;
    }

    void define(std::shared_ptr<const Character> character)
    {
        const auto id = character->id;
        // `emplace` never overwrites, which is why `claimId` runs before each definition.
        movie_.characters.emplace(id, std::move(character));
    }

public:
    // Must run after the root timeline is read, once every stream and frame has been collected.
    void finishVideoStreams() { videoFrames_.finish(); }

private:
    Movie& movie_;
    // Empty unless unknown tags came just before the current tag.
    std::span<const std::uint8_t> lead_; // from the first of the unknown tags ahead of the current one to its body
    ProblemLog& problems_;
    bool sawJpegTables_ = false;
    // Filled in while loading, read only by decodes after it.
    std::shared_ptr<std::vector<std::uint8_t>> jpegTables_ = std::make_shared<std::vector<std::uint8_t>>();
    VideoFrameCollector videoFrames_;
};

Compression toModel(io::Compression c)
{
    switch (c) {
    case io::Compression::Zlib:
        return Compression::Zlib;
    case io::Compression::Lzma:
        return Compression::Lzma;
    default:
        return Compression::None;
    }
}

// 256 × 1024 × 1024 = 268,435,456 bytes, checked before the file is read.
constexpr qint64 maxFileSize = 256LL * 1024 * 1024;

// Builds every lazily built part now and adds what that found, in
// dictionary id order so that the report reads the same every time.
void decodeEverything(const Movie& movie, ProblemLog& problems)
{
    std::vector<std::uint16_t> ids;
    ids.reserve(movie.characters.size());
    for (const auto& [id, character] : movie.characters)
        ids.push_back(id);
    // Sorting keeps the report's order independent of how the dictionary iterates.
    std::sort(ids.begin(), ids.end());
    for (const std::uint16_t id : ids) {
        const Character& character = *movie.characters.at(id);
        std::vector<std::string> found;
        // Only shapes, bitmaps and fonts are decoded here; morph shapes are built per ratio when
        // drawn.
        if (character.kind == CharacterKind::Shape)
            found = static_cast<const Shape&>(character).layerProblems();
        else if (character.kind == CharacterKind::Bitmap)
            found = static_cast<const Bitmap&>(character).decodeProblems();
        else if (character.kind == CharacterKind::Font)
            found = static_cast<const Font&>(character).outlineProblems();
        for (const std::string& line : found)
            problems.add(line);
    }
}

} // namespace

std::shared_ptr<const Movie> loadMovie(const QByteArray& fileBytes, Decoding decoding)
{
    // A read-only view over `fileBytes`; nothing is copied here.
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(fileBytes.constData()),
                                             static_cast<std::size_t>(fileBytes.size()));
    io::SwfFile swf = io::SwfFile::read(file);
    const io::MovieHeader header = io::MovieHeader::read(swf.body);

    auto movie = std::make_shared<Movie>();
    movie->version = swf.version;
    movie->compression = toModel(swf.compression);
    movie->declaredFileLength = swf.declaredLength;
    // Adds back the 8-byte prefix, which is not part of the body.
    movie->uncompressedSize = swf.body.size() + 8;
    // Width and height are computed in double, so extreme twip bounds cannot overflow.
    movie->stage = QRectF(header.xMin, header.yMin, double(header.xMax) - header.xMin,
                          double(header.yMax) - header.yMin);
    // The rate is 8.8 fixed point, so 6144 reads as 24 frames per second; 0 falls back to 12.
    movie->frameRate = header.frameRate ? header.frameRate / 256.0 : 12.0;
    movie->declaredFrameCount = header.frameCount;
    movie->root.declaredFrameCount = header.frameCount;

    ProblemLog problems;
    for (const auto& p : swf.problems)
        problems.add(p);
    if (!header.frameRate)
        problems.add("the header gives a frame rate of 0; 12 frames per second are used");

    Loader loader(*movie, problems);
    // Tags start right after the header fields that precede them.
    loader.readTimeline(std::span(swf.body).subspan(header.tagsOffset), movie->root, 0);
    loader.finishVideoStreams();
    if (decoding == Decoding::AtLoad)
        decodeEverything(*movie, problems);
    // The check compares the root's ShowFrames with the count stored in the header.
    if (movie->root.showFrameCount != header.frameCount) {
        problems.add("the header declares " + std::to_string(header.frameCount) + " frames, the movie has "
                     + std::to_string(movie->root.showFrameCount) + " ShowFrame tags");
    }
    movie->problems = problems.lines();
    return movie;
}

std::shared_ptr<const Movie> loadMovieFile(const QString& path, Decoding decoding)
{
    QFile file(path);
    // Error messages name only the file, not its full path.
    if (!file.open(QIODevice::ReadOnly))
        throw Error("cannot open " + QFileInfo(path).fileName().toStdString() + ": " + file.errorString().toStdString());
    // Size is checked before `readAll`, so an oversized file is never loaded into memory.
    if (file.size() > maxFileSize)
        throw Error(QFileInfo(path).fileName().toStdString() + " is larger than 256 MiB");
    const QByteArray bytes = file.readAll();
    // A read that fails partway throws rather than parsing partial bytes.
    if (file.error() != QFileDevice::NoError)
        throw Error("cannot read " + QFileInfo(path).fileName().toStdString() + ": " + file.errorString().toStdString());
    return loadMovie(bytes, decoding);
}

} // namespace engine::model
