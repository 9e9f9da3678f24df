#pragma once

// What drawing works out once and keeps for the frames after: the shapes of
// morphs at the ratios shown, decoded bitmaps and bitmaps under colour
// transforms, contour groups of heavy fill paths. Lives beside a stage, never
// in the movie, so a loaded movie stays immutable and can be shared. Keys
// are the movie's own objects, which outlive the cache. Bounded: each kind
// keeps only its last few entries.

#include "DeviceFont.h"
#include "FieldLayout.h"
#include "LayerCache.h"
#include "model/Bitmap.h"
#include "model/Color.h"
#include "model/MorphShape.h"
#include "model/Shape.h"
#include "timeline/FieldState.h"
#include "timeline/Quality.h"
#include "VideoFrameSource.h"

#include <QGradient>
#include <QImage>
#include <QPainterPath>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::render {

class RenderCache {
public:
    // A tween asks for each ratio on every redraw.
    static constexpr std::size_t ratiosPerMorph = 8;
    // Decoded bitmap pixels are kept least recently used first out within
    // this many bytes; a bitmap drawn again after it went is decoded again.
    static constexpr qsizetype decodedBitmapBytes = 64LL * 1024 * 1024;
    // An instance that fades asks for the same transforms frame after frame;
    // recoloured copies are kept least recently used first out, within a
    // count and a byte budget over all bitmaps.
    static constexpr std::size_t maxTransformedBitmaps = 64;
    static constexpr qsizetype transformedBitmapBytes = 64LL * 1024 * 1024;
    // Gradients are recoloured the same way.
    static constexpr std::size_t transformsPerGradient = 4;

    // Shapes drawn by scripts pass by once per redraw. What is kept for their
    // parts is keyed by address, so the cache holds on to the last few while
    // it keeps anything for them.
    static constexpr std::size_t drawnShapesKept = 256;
    // Laid-out text fields, kept while their look and content stay the same
    // objects; past this many the least recently drawn go.
    static constexpr std::size_t fieldLayoutsKept = 128;

    std::shared_ptr<const model::Shape> morphShape(const model::MorphShape& morph, std::uint16_t ratio);
    const std::shared_ptr<const model::Shape>& drawnShape(const std::shared_ptr<const model::Shape>& shape);
    // The bitmap's decoded image (the one the bitmap keeps, if it does).
    QImage bitmapImage(const model::Bitmap& bitmap);
    // Its size in pixels, decoding it only when it was never decoded.
    QSize bitmapSize(const model::Bitmap& bitmap);
    // The bitmap's image with 'cx' applied to every pixel; valid until the
    // next bitmap is decoded or transformed.
    const QImage& transformedBitmap(const model::Bitmap& bitmap, const model::ColorTransform& cx);
    // A budget other than decodedBitmapBytes, for tests and small devices.
    void setDecodedBitmapBudget(qsizetype bytes) { m_decodedBudget = bytes; }
    qsizetype decodedBytes() const { return m_decodedBytes; }
    // Bitmaps decoded since the cache was made, to observe eviction.
    int decodeCount() const { return m_decodeCount; }
    // The contours of 'fill' split into groups that do not overlap; empty
    // when the path is better filled directly.
    const std::vector<QPainterPath>& contourGroups(const model::FillPath& fill);
    // Pictures of filtered and cacheAsBitmap objects, kept between frames.
    LayerCache& layers() { return m_layers; }
    // Kept pictures hold the quality they were drawn at: drawing at another
    // drops them.
    void drawAtQuality(timeline::Quality quality)
    {
        if (quality != m_layerQuality)
            m_layers.clear();
        m_layerQuality = quality;
    }
    // The gradient's stops through 'cx' (linear-light ones are costly to
    // sample), worked out once and kept while the gradient is drawn.
    const QGradientStops& gradientStops(const model::Gradient& gradient, const model::ColorTransform& cx);
    // The lines of a running field's content (without any text an input
    // method is composing); valid until the next field is laid out.
    const FieldLayout& fieldLayout(const timeline::FieldState& field);
    DeviceFamilies& deviceFamilies() { return m_families; }

    void clear();

    // The pictures of video characters; without a source they draw nothing.
    void setVideoSource(std::unique_ptr<VideoFrameSource> source) { m_video = std::move(source); }
    VideoFrameSource* videoSource() const { return m_video.get(); }

private:
    void forgetShape(const model::Shape& shape);
    // The decoded image, valid until the next bitmap is decoded.
    const QImage& decoded(const model::Bitmap& bitmap);

    using MorphEntries = std::list<std::pair<std::uint16_t, std::shared_ptr<const model::Shape>>>;
    struct TransformedBitmap {
        const model::Bitmap* bitmap;
        model::ColorTransform cx;
        QImage image;
    };
    struct DecodedBitmap {
        const model::Bitmap* bitmap;
        QImage image;
    };
    using DecodedBitmaps = std::list<DecodedBitmap>; // most recently used first
    using GradientEntries = std::list<std::pair<model::ColorTransform, QGradientStops>>;
    // Holding both keeps their addresses from being reused while kept.
    struct LaidOutField {
        std::shared_ptr<const model::EditText> look;
        std::shared_ptr<const model::FieldText> content;
        FieldLayout layout;
    };
    using LaidOutFields = std::list<LaidOutField>; // most recently used first
    std::unordered_map<const model::MorphShape*, MorphEntries> m_morphs;
    std::list<std::shared_ptr<const model::Shape>> m_drawn; // most recently drawn first
    std::list<TransformedBitmap> m_bitmaps; // most recently used first
    qsizetype m_bitmapBytes = 0;
    DecodedBitmaps m_decoded;
    std::unordered_map<const model::Bitmap*, DecodedBitmaps::iterator> m_decodedAt;
    std::unordered_map<const model::Bitmap*, QSize> m_bitmapSizes;
    qsizetype m_decodedBytes = 0;
    qsizetype m_decodedBudget = decodedBitmapBytes;
    int m_decodeCount = 0;
    std::unordered_map<const model::FillPath*, std::vector<QPainterPath>> m_groups;
    std::unique_ptr<VideoFrameSource> m_video;
    LayerCache m_layers;
    timeline::Quality m_layerQuality = timeline::Quality::High;
    std::unordered_map<const model::Gradient*, GradientEntries> m_gradients;
    DeviceFamilies m_families;
    LaidOutFields m_fields;
    std::unordered_map<const model::FieldText*, LaidOutFields::iterator> m_fieldAt;
};

} // namespace engine::render
