/*
 * Turns an image file into a one-frame movie. The file's bytes become a bitmap character, which is
 * decoded once here to size the stage and to refuse undecodable input. The bitmap is then placed
 * at a fixed depth by the only tag of the single frame.
 */
#include "ImageMovie.h"

#include "BitmapReader.h"
#include "io/Error.h"

#include <span>
#include <vector>

namespace engine::model {

std::shared_ptr<const Movie> loadImageMovie(const QByteArray& fileBytes)
{
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(fileBytes.begin(), fileBytes.end());
    if (!isImageFile(*bytes))
        throw Error("no JPEG, PNG or GIF image");
    // The decode closure holds its own reference to the byte copy; decode problems go into the
    // bitmap's problem log.
    auto bitmap = std::make_shared<Bitmap>(imageCharacterId, [bytes](ProblemLog& problems) {
        std::string problem;
        QImage image = decodeImageFile(*bytes, problem);
        if (!problem.empty())
            problems.add(problem);
        return image;
    });
    // Decoded now, to know the stage's size and to refuse what is no
    // picture; the bitmap keeps the pixels as long as the movie lives.
    const QImage& image = bitmap->image();
    if (image.isNull()) {
        const std::vector<std::string>& problems = bitmap->decodeProblems();
        // The first problem the decode logged becomes the error message, if there is one.
        throw Error(problems.empty() ? std::string("the image cannot be decoded") : problems.front());
    }

    constexpr double twipsPerPixel = 20.0;
    auto movie = std::make_shared<Movie>();
    movie->version = imageMovieVersion;
    // Twenty twips per pixel: a 100 by 50 pixel image gives a 2000 by 1000 twip stage.
    movie->stage = QRectF(0, 0, image.width() * twipsPerPixel, image.height() * twipsPerPixel);
    movie->declaredFrameCount = 1;
    movie->declaredFileLength = std::uint32_t(fileBytes.size());
    movie->uncompressedSize = std::size_t(fileBytes.size());
    movie->characters[imageCharacterId] = std::move(bitmap);

    PlaceObject place;
    place.depth = imageDepth;
    place.characterId = imageCharacterId;
    // The identity matrix puts the picture's top-left corner at the stage origin, at its own size.
    place.matrix = QTransform();
    Frame frame;
    frame.tags.emplace_back(std::move(place));
    movie->root.frames.push_back(std::move(frame));
    movie->root.declaredFrameCount = 1;
    movie->root.showFrameCount = 1;
    return movie;
}

} // namespace engine::model
