// Every movie of the shared corpus loads: readable ones completely, damaged
// ones as far as they go, and files that are no movie with a clear error.
#include "TestPaths.h"
#include "io/Error.h"
#include "model/MovieLoader.h"
#include "model/Shape.h"
#include "model/Sprite.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine::model;

namespace {

// Sorted by name, so failures list in a stable order. Empty when the corpus folder is unset.
QStringList corpusMovies()
{
    const QString dir = florvane::test::corpusDir();
    if (dir.isEmpty())
        return {};
    return QDir(dir).entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name);
}

std::shared_ptr<const Movie> load(const QString& name)
{
    // Does not check corpusDir itself; every test calls SKIP_WITHOUT_CORPUS before loading.
    return loadMovieFile(QDir(florvane::test::corpusDir()).filePath(name));
}

bool mentions(const Movie& movie, const std::string& text)
{
    // Substring match, so tests check a phrase rather than a whole problem message.
    return std::any_of(movie.problems.begin(), movie.problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

} // namespace

// GTEST_SKIP returns from the enclosing function, so this only skips when written directly in a
// test body.
#define SKIP_WITHOUT_CORPUS()                                                                                  \
    if (florvane::test::corpusDir().isEmpty())                                                                 \
    GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); corpus tests skipped"

TEST(CorpusLoad, EveryMovieLoadsOrIsRefusedWithAReason)
{
    SKIP_WITHOUT_CORPUS();
    const QStringList names = corpusMovies();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // One corpus file is a web page. It must be refused, and the error quotes its first three
        // bytes.
        if (name == QLatin1String("ms_sound_html.swf")) {
            try {
                load(name);
                ADD_FAILURE() << "a web page was taken for a movie";
            } catch (const engine::Error& e) {
                EXPECT_STREQ(e.what(), "not a SWF file (starts with '<!D')");
            }
            continue;
        }
        std::shared_ptr<const Movie> movie;
        // ASSERT_NO_THROW stops the whole test at the first movie that throws, so later files go
        // unchecked.
        ASSERT_NO_THROW(movie = load(name));
        EXPECT_GE(movie->root.frames.size(), 1u);
        EXPECT_GT(movie->frameRate, 0.0);
        // Every sprite must have at least one frame, like the root checked above.
        for (const auto& [id, character] : movie->characters) {
            if (const auto* sprite = dynamic_cast<const Sprite*>(character.get())) {
                EXPECT_GE(sprite->timeline.frames.size(), 1u) << "sprite " << id;
            }
        }
    }
}

TEST(CorpusLoad, ShowFrameCountsMatchTheSurvey)
{
    SKIP_WITHOUT_CORPUS();
    struct Expect {
        const char* file;
        int showFrames;
        int declared;
    };
    // The counted show frames may fall one short of the declared count, and a cut file may have
    // none. The root still has at least max(1, count) frames.
    for (const Expect& e : {Expect{"gm_fountain_v3.swf", 763, 764}, Expect{"mj_lo06_1349f.swf", 1349, 1349},
                            Expect{"nm_banner_puke.swf", 633, 633}, Expect{"au_edumbd_trunc.swf", 0, 1}}) {
        SCOPED_TRACE(e.file);
        const auto movie = load(QString::fromLatin1(e.file));
        EXPECT_EQ(movie->root.showFrameCount, e.showFrames);
        EXPECT_EQ(movie->declaredFrameCount, e.declared);
        EXPECT_GE(int(movie->root.frames.size()), std::max(1, e.showFrames));
    }
}

TEST(CorpusLoad, DamagedMoviesReportWhatWasPassedOver)
{
    SKIP_WITHOUT_CORPUS();
    const auto truncated = load(QStringLiteral("au_edumbd_trunc.swf"));
    // The cut file must report its early end, its missing End tag and how far it got. It must also
    // keep the characters read before the cut.
    EXPECT_TRUE(mentions(*truncated, "ends early"));
    EXPECT_TRUE(mentions(*truncated, "has no End tag"));
    EXPECT_TRUE(mentions(*truncated, "only"));
    EXPECT_GT(truncated->characters.size(), 100u); // what came before the cut is kept

    const auto fountain = load(QStringLiteral("gm_fountain_v3.swf"));
    EXPECT_TRUE(mentions(*fountain, "1 bytes after the End tag"));

    const auto obfuscated = load(QStringLiteral("mj_obfusc_tags.swf"));
    // Tags with unrecognised codes are reported by number and passed over, not treated as fatal.
    EXPECT_TRUE(mentions(*obfuscated, "unknown tag code 253"));
    EXPECT_TRUE(mentions(*obfuscated, "unknown tag code 255"));
}

// The same movie stored with two compressions must decompress to the same size, tag counts, frames
// and characters.
TEST(CorpusLoad, LzmaCopyReadsLikeItsZlibOriginal)
{
    SKIP_WITHOUT_CORPUS();
    const auto zlib = load(QStringLiteral("nm_tmf.swf"));
    const auto lzma = load(QStringLiteral("nm_tmf_lzma.swf"));
    EXPECT_EQ(zlib->compression, Compression::Zlib);
    EXPECT_EQ(lzma->compression, Compression::Lzma);
    EXPECT_EQ(zlib->uncompressedSize, lzma->uncompressedSize);
    EXPECT_EQ(zlib->tagCounts, lzma->tagCounts);
    EXPECT_EQ(zlib->root.frames.size(), lzma->root.frames.size());
    EXPECT_EQ(zlib->characters.size(), lzma->characters.size());
}

TEST(CorpusLoad, HeadersAndFlags)
{
    SKIP_WITHOUT_CORPUS();
    const auto as3 = load(QStringLiteral("npm_zeroclipboard_as3.swf"));
    EXPECT_TRUE(as3->actionScript3);
    EXPECT_EQ(as3->version, 14);
    EXPECT_DOUBLE_EQ(as3->frameRate, 24.0);
    // The stage is held in twips: 500 × 375 px is 10000 × 7500.
    EXPECT_EQ(as3->stage.width(), 500 * 20);
    EXPECT_EQ(as3->stage.height(), 375 * 20);

    const auto as2 = load(QStringLiteral("pk_uyg14_v15.swf"));
    EXPECT_FALSE(as2->actionScript3);
    EXPECT_EQ(as2->version, 15);

    const auto focal = load(QStringLiteral("bf_ag_focal.swf"));
    bool sawFocal = false;
    // Walks every shape's layers and fill styles, looking for at least one focal gradient.
    for (const auto& [id, character] : focal->characters)
        if (const auto* shape = dynamic_cast<const Shape*>(character.get()))
            for (const auto& layer : shape->layers())
                for (const auto& fill : layer.fills)
                    sawFocal |= fill.style.kind == FillKind::FocalGradient;
    EXPECT_TRUE(sawFocal);
}
