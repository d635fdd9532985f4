// The error message box: always on standard error, in a window when someone may be watching.
#pragma once

// Writes "title\ntext\n" to standard error, then shows the window unless VEXLAN_FAST is on or
// VEXLAN_STOP or VEXLAN_TRACE is set (any value), or no window side is installed.
// A null title reads "Vexlan", a null text the empty text.
void sys_message_box(const char *title, const char *text);

// The window side, installed by the host shell while it runs; null removes it.
using SysBoxWindow = void (*)(const char *title, const char *text);
void sys_set_message_box_window(SysBoxWindow show);
