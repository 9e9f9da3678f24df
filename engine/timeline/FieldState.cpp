#include "FieldState.h"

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

} // namespace engine::timeline
