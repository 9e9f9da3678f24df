#pragma once

#include <QLabel>
#include <QString>

// A static text as the caption overlay uses it: plain text, left-aligned from
// the top-left corner, broken at word breaks, with "&" marking a mnemonic
// (not shown) and "&&" standing for one "&". QLabel only does that for
// labels with a buddy, so the caption is turned into display text here.
class TStaticText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption NOTIFY captionChanged)

public:
    explicit TStaticText(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    // The caption as it appears: each "&" dropped, "&&" kept as one "&".
    static QString displayText(const QString& caption);

signals:
    void captionChanged();

private:
    QString caption_;
};
