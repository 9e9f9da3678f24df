#include "FormsResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initFormsResources()
{
    Q_INIT_RESOURCE(forms);
}

namespace florvane::forms {

void initResources()
{
    static const bool once = (initFormsResources(), true);
    (void)once;
}

} // namespace florvane::forms
