#pragma once

// A stand-in for the movie engine behind TShockwaveFlash: it records every
// call in order, plays a movie of a chosen length, and can be told to fail.

#include "MovieEngine.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace florvane::test {

struct EngineRecord {
    QStringList calls;      // "load <path>", "play", "stop", "stopPlay", "totalFrames",
                            // "currentFrame", "goto <n>", "scale <n>"
    int frames = 30;        // frames of every movie that loads
    int current = 0;
    int scaleMode = -1;     // as last set; -1 before any call
    bool playing = false;
    QString failLoad;       // when set, load throws this text
    QString failOn;         // the call (first word) that throws failText
    QString failText = QStringLiteral("engine failure");
};

class RecordingMovieEngine : public florvane::flash::MovieEngine {
public:
    // The record outlives the engine, which the control owns.
    explicit RecordingMovieEngine(std::shared_ptr<EngineRecord> record) : r_(std::move(record)) {}

    void load(const QString& path) override
    {
        note(QStringLiteral("load ") + path, QStringLiteral("load"));
        if (!r_->failLoad.isEmpty())
            throw std::runtime_error(r_->failLoad.toStdString());
        r_->current = 0;
    }
    void play() override { note(QStringLiteral("play")); r_->playing = true; }
    void stop() override { note(QStringLiteral("stop")); r_->playing = false; }
    void stopPlay() override { note(QStringLiteral("stopPlay")); r_->playing = false; }
    bool isPlaying() const override { return r_->playing; }
    int totalFrames() const override { note(QStringLiteral("totalFrames")); return r_->frames; }
    int currentFrame() const override { note(QStringLiteral("currentFrame")); return r_->current; }
    void gotoFrame(int frame) override
    {
        note(QStringLiteral("goto %1").arg(frame), QStringLiteral("goto"));
        r_->current = std::clamp(frame, 0, r_->frames - 1);
    }
    void setScaleMode(int mode) override
    {
        note(QStringLiteral("scale %1").arg(mode), QStringLiteral("scale"));
        r_->scaleMode = mode;
    }
    void paint(QPainter& painter, const QRectF& area) const override { painter.fillRect(area, Qt::darkGreen); }
    void setFrameListener(std::function<void()>) override {}

private:
    void note(const QString& call, const QString& name = {}) const
    {
        r_->calls.append(call);
        if (!r_->failOn.isEmpty() && r_->failOn == (name.isEmpty() ? call : name))
            throw std::runtime_error(r_->failText.toStdString());
    }

    std::shared_ptr<EngineRecord> r_;
};

} // namespace florvane::test
