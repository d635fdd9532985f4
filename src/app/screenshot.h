// Screenshots: the 640 x 400 frame as a PNG in its true colours, under a dated name that never
// replaces an earlier picture, written whole or not at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "common/frame.h"

struct RunInputs;

// The frame's pixels as a PNG (8-bit RGB, the alpha byte dropped) in a malloc'd buffer the
// caller frees. 0, or -1 with *png null (no pixels, out of memory, libpng refused).
int screenshot_encode_png(const VideoFrame *frame, uint8_t **png, size_t *size);
// The first free name in dir for a picture taken at `when` (local time):
// DIR/vexlan-YYYYMMDD-HHMMSS.png, else the same with -2, -3 ... before ".png" (up to -999).
// A null or empty dir is the current folder (a bare name). 0, or -1 when no name is free or
// the path does not fit in capacity.
int screenshot_path(const char *dir, time_t when, char *out, size_t capacity);
// Encodes the frame and writes it at the first free name; the written path goes into out.
// The picture never replaces anything: not a file or link that took the name meanwhile, and
// never one of the files the run reads (reads; null: none). 0, or -1 with a few words of the
// reason in *why.
int screenshot_save(const VideoFrame *frame, const char *dir, time_t when, char *out, size_t capacity,
                    const char **why, const RunInputs *reads = nullptr);
