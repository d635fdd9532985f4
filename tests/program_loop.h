// The program's own loop (app/main.cpp) without a window, the reference another host is
// compared with: the director started on a folder, then each frame's keys, an update and a
// render, as the program's loop does them.
#pragma once

#include <memory>

#include "app/director.h"
#include "app/options.h"

// Plays count frames on dir (or fewer, when the game ends): frame n (from 0) gets keys(n) and
// the options' held keys, then seen(n, director) looks at it with its picture drawn. The
// disk-file message goes to standard error only.
template <typename Keys, typename Seen>
void program_loop(const char *dir, const AppOptions &opts, int count, Keys keys, Seen seen)
{
    auto d = std::make_unique<Director>();
    MessageBoxOut box{nullptr, nullptr, 1};
    director_init(d.get(), &opts, &box, dir, kDirCommandLine, nullptr);
    for (int n = 0; n < count && d->video.pixels && !director_should_quit(d.get()); n++) {
        d->input.keys = KeyBits(keys(n) | opts.held);
        input_directions(&d->input);
        director_update(d.get());
        director_render(d.get());
        seen(n, d.get());
    }
    director_free(d.get());
}
