#pragma once

// Text fields as scripts and the viewer change them: content and format,
// the focus, typing and caret keys, the clipboard, scrolling and fields that
// size themselves to their text. One per stage, beside its DisplayBinding.

#include "model/FieldStyles.h"
#include "model/FieldText.h"
#include "timeline/FieldMetrics.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>
#include <string>
#include <vector>

namespace engine::timeline {
struct Instance;
}

namespace engine::script {

class DisplayBinding;
class Object;
class Vm;

// Whether the 'restrict' filter of a field lets the viewer type 'c':
// characters and ranges ("A-Z"), '^' switching to characters excluded (a
// leading one: everything but), '\' escaping '-', '^' and '\'.
bool restrictAllows(const QString& restrict, char32_t c);

class TextFields {
public:
    TextFields(Vm& vm, DisplayBinding& display);

    void setMetrics(const timeline::FieldMetrics* metrics) { metrics_ = metrics; }
    // Null until the stage gave them.
    const timeline::FieldMetrics* metrics() const { return metrics_; }

    // The running state of a field, made from its definition on first use.
    static timeline::FieldState& state(timeline::Instance& field);
    // A copy of the field's look to change; the field keeps it.
    static model::EditText& editLook(timeline::Instance& field);
    // The format text assigned or typed later takes.
    static model::FieldFormat newFormat(const timeline::Instance& field);

    // Content: plain text (paragraphs end in '\r') and markup, UTF-8.
    static std::string text(const timeline::Instance& field);
    static std::string html(const timeline::Instance& field);
    void setText(timeline::Instance& field, const std::string& text);
    // 'styles': the field's style sheet, if it has one.
    void setHtml(timeline::Instance& field, const std::string& markup,
                 const model::FieldStyleSheet* styles = nullptr);
    void replaceRange(timeline::Instance& field, int begin, int end, const QString& text);
    // After a script changed the look or the content: refits a self-sizing
    // field, keeps scroll and caret in range.
    void settle(timeline::Instance& field);

    // Laid-out text; empty without metrics.
    timeline::FieldMeasure measure(const timeline::Instance& field) const;
    int maxScroll(const timeline::Instance& field) const;
    int bottomScroll(const timeline::Instance& field) const;
    double maxHScroll(const timeline::Instance& field) const; // twips

    // Where a field is scrolled to, taken before a change so that its
    // onScroller handler and listeners hear when the change moved it.
    struct ScrollMark {
        Object* field = nullptr;
        int scroll = 1;
        double hscroll = 0;
    };
    ScrollMark markScroll(Object* field) const;
    void announceScroll(const ScrollMark& before);

    // Focus: a field's or a clip's object, or null.
    Object* focus() const { return focus_; }
    // Moves the focus (null clears it); the caret selects all of a newly
    // focused field. Returns false when 'field' cannot take it.
    bool setFocus(Object* field);
    void forget(Object* object);

    // Whether a press at the point lands on a field that takes it: one the
    // viewer can click into, or a link.
    bool takesPressAt(QPointF stagePoint);
    // Viewer input; each returns whether a field took it.
    bool pointerDown(QPointF stagePoint);
    void pointerMove(QPointF stagePoint);
    void pointerUp();
    bool doubleClick(QPointF stagePoint);
    // Scrolls the field under the point by LinesPerWheelNotch lines a notch.
    bool wheel(QPointF stagePoint, int notches);
    static constexpr int LinesPerWheelNotch = 3;
    bool key(int keyCode, int modifiers);
    bool type(const std::string& utf8);
    // An input method's uncommitted text for the focused field, its caret
    // 'caret' UTF-16 units into it.
    void compose(const std::string& utf8, int caret);

    bool focusedTakesText() const;
    std::optional<QRectF> caretOnStage() const;
    bool takesTab() const;

private:
    timeline::Instance* focusedInstance() const;
    bool focusable(const timeline::Instance& field, bool byTab) const;
    bool editByKey(int keyCode, int modifiers);
    std::vector<Object*> tabOrder() const;
    void moveCaret(timeline::Instance& field, int position, bool extend);
    // A viewer's edit: replaces the selection with what the field's filters
    // let through, then tells the variable and the listeners.
    void insertTyped(timeline::Instance& field, const QString& typed);
    void userEdited(timeline::Instance& field);
    void keepCaretShown(timeline::Instance& field);
    void fireFocusEvents(Object* from, Object* to);
    // A click on a link: "asfunction:name,argument" calls the function of
    // the field's timeline, anything else goes where getURL goes.
    bool followLink(Object* field, const timeline::Instance& instance, QPointF stagePoint);
    // The address of the link under a stage point of a field; empty for none.
    QString linkAt(Object* field, const timeline::Instance& instance, QPointF stagePoint);

    Vm& vm_;
    DisplayBinding& display_;
    const timeline::FieldMetrics* metrics_ = nullptr;
    Object* focus_ = nullptr;
    bool dragging_ = false;
};

} // namespace engine::script
