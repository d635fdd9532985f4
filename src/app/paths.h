// Where the program and its files are: its own folder, and the folder screenshots go to.
#pragma once
#include <cstddef>

// Writes the directory of the running program (from /proc/self/exe) into out.
// Returns 0, or -1 when it cannot be found, lies at the root, or does not fit.
int program_directory(char *out, size_t capacity);

// Largest user-dirs.dirs read: desktops write a dozen short lines (about 600 bytes).
constexpr size_t kUserDirsLimit = 64 * 1024;

// The pictures folder a user-dirs.dirs text names, as desktops write it: the last line
// `XDG_PICTURES_DIR="$HOME/Pictures"` (or an absolute path in the quotes; a backslash keeps the
// next character), with $HOME at the start replaced by home. Comments, other lines, a relative
// value, a line without its closing quote or with a zero byte, and a value that is the home
// folder itself (a desktop's way of turning the folder off) are passed over. 0 with the
// folder in out, or -1 with out empty when no line names a usable one or it does not fit.
int paths_user_dirs_pictures(const char *text, size_t size, const char *home, char *out, size_t capacity);

// Which rule chose the screenshots' folder.
enum PicturesRule {
    kPicturesExported,  // XDG_PICTURES_DIR in the environment
    kPicturesUserDirs,  // the user's user-dirs.dirs
    kPicturesHome,      // ~/Pictures
    kPicturesCurrent,   // none of them: the current folder
};

// The folder F12's pictures go to, from the environment's values (null when unset): exported
// XDG_PICTURES_DIR as it is; else the folder the user's user-dirs.dirs names
// ($XDG_CONFIG_HOME/user-dirs.dirs, ~/.config/user-dirs.dirs when that is unset or relative),
// when it is a folder; else ~/Pictures when it is a folder; else the current folder, written
// as the empty text. The file is read whole only when it is a regular file of at most
// kUserDirsLimit bytes.
PicturesRule paths_pictures_folder(const char *exported, const char *config_home, const char *home, char *out,
                                   size_t capacity);

// The folder quick-saved states go to: $XDG_STATE_HOME/vexlan when that is an absolute path,
// else ~/.local/state/vexlan (the XDG base-directory rules' default). 0 with the folder in out,
// or -1 with out empty when neither gives one or it does not fit.
int paths_state_folder(const char *xdg_state_home, const char *home, char *out, size_t capacity);
