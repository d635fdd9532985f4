// The error message box: standard error always, and the window when the host shell offers one
// and the run is not unattended.
#include "common/message_box.h"

#include <cstdio>

void sys_message_box(const MessageBoxOut *out, const char *title, const char *text)
{
    if (!title) title = "Vexlan";
    if (!text) text = "";
    std::fprintf(stderr, "%s\n%s\n", title, text);
    // unattended runs must not block on a window nobody will close
    if (!out || out->quiet || !out->show) return;
    out->show(out->ctx, title, text);
}
