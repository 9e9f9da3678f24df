/*
 * Builds a field's starting state from its definition. It also splices an uncommitted input-method
 * composition into the text and caret the field shows.
 */
#include "FieldState.h"

#include <algorithm>

namespace engine::timeline {

FieldState FieldState::initial(std::shared_ptr<const model::EditText> definition)
{
    const model::FieldFormat format = model::defaultFieldFormat(*definition);
    FieldState state;
    state.content = std::make_shared<const model::FieldText>(
        definition->html ? model::FieldText::html(definition->initialText, format)
                         : model::FieldText::plain(definition->initialText, format));
    state.look = std::move(definition);
    return state;
}

model::FieldText FieldState::shownContent() const
{
    if (!caret || preedit.isEmpty())
        return *content;
    model::FieldText shown = *content;
    // The caret is clamped into the content. The composition takes the format of the character
    // before it (the first one at index 0) and is underlined.
    const int at = std::clamp(caret->position, 0, shown.size());
    model::FieldFormat format = shown.formatAt(at > 0 ? at - 1 : 0, model::defaultFieldFormat(*look));
    format.underline = true;
    shown.replace(at, at, preedit, format);
    return shown;
}

int FieldState::shownCaret() const
{
    if (!caret)
        return 0;
    // Example: a caret at 3 with preeditCaret 2 stands at 5 in the shown text.
    return preedit.isEmpty() ? caret->position : std::clamp(caret->position, 0, content->size()) + preeditCaret;
}

} // namespace engine::timeline
