#pragma once

namespace florvane::forms {

// Registers the compiled-in skin and icon. They live in a static library,
// whose resources nothing would otherwise pull into the program; safe to call
// more than once.
void initResources();

} // namespace florvane::forms
