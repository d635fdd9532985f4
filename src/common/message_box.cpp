#include "common/message_box.h"

#include <cstdio>

#include "app/env.h"

namespace {
SysBoxWindow g_show;
}

void sys_set_message_box_window(SysBoxWindow show)
{
    g_show = show;
}

void sys_message_box(const char *title, const char *text)
{
    if (!title)
        title = "Vexlan";
    if (!text)
        text = "";
    std::fprintf(stderr, "%s\n%s\n", title, text);
    // unattended runs must not block on a window nobody will close
    if (env_flag_on("VEXLAN_FAST") || env_is_set("VEXLAN_STOP") || env_is_set("VEXLAN_TRACE"))
        return;
    if (g_show)
        g_show(title, text);
}
