#pragma once

// A text field as it runs: the properties a script gave it, its formatted
// content, how far it is scrolled, and the caret while it has the focus.

#include "model/EditText.h"
#include "model/FieldText.h"

#include <memory>
#include <optional>

namespace engine::timeline {

struct FieldCaret {
    int anchor = 0;   // where the selection started
    int position = 0; // where the caret is; the selection runs between the two

    int begin() const { return std::min(anchor, position); }
    int end() const { return std::max(anchor, position); }
    friend bool operator==(const FieldCaret&, const FieldCaret&) = default;
};

struct FieldState {
    // Both never null. Changes replace them, so comparing the pointers tells
    // whether anything changed.
    std::shared_ptr<const model::EditText> look;
    std::shared_ptr<const model::FieldText> content;
    int scroll = 1;      // the top line shown, from 1
    double hscroll = 0;  // twips
    std::optional<FieldCaret> caret; // only the focused field has one
    // An input method's text not yet committed, shown at the caret; never
    // part of the content.
    QString preedit;
    int preeditCaret = 0; // where the input method's caret stands in 'preedit'
    // The format of text assigned or typed later; none: the look's own.
    std::optional<model::FieldFormat> newFormat;

    // The field as its definition places it: the authored text, as markup
    // when the definition says so.
    static FieldState initial(std::shared_ptr<const model::EditText> definition);

    // What shows: the content with the composition, underlined, at the
    // caret; and the caret's index in it.
    model::FieldText shownContent() const;
    int shownCaret() const;

    friend bool operator==(const FieldState&, const FieldState&) = default;
};

} // namespace engine::timeline
