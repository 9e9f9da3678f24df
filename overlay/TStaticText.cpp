/*
 * A QLabel that keeps the raw caption and shows it with its "&" markers removed, emitting
 * captionChanged each time setCaption changes the caption or the shown text.
 */
#include "TStaticText.h"

TStaticText::TStaticText(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setMargin(0);
    setIndent(0);
}

void TStaticText::setCaption(const QString& caption)
{
    // Checking text() as well catches a label whose text was set directly, so the caption is
    // applied again.
    if (caption == caption_ && text() == displayText(caption))
        return;
    caption_ = caption;
    setText(displayText(caption));
    emit captionChanged();
}

QString TStaticText::displayText(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // "Save && &Quit" shows as "Save & Quit": "&&" becomes "&", "&Q" becomes "Q", and a
        // trailing lone "&" is dropped.
        if (caption[i] == u'&') {
            // "&&" is a literal "&"; a lone "&" only marks the next character.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += caption[i];
    }
    return shown;
}
