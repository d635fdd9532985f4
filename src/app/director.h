// The top of the game: boot, title, play, ranking and quit, the frame of the script VM or of
// the scaffold shooter, and the title, ranking and HUD screens.
#pragma once
#include <cstdint>

#include "app/diagnostics.h"
#include "app/entry.h"
#include "app/options.h"
#include "assets/assets.h"
#include "common/frame.h"
#include "common/keymap.h"
#include "common/message_box.h"
#include "common/state_io.h"
#include "scaffold/stages.h"
#include "vm/compose.h"

struct Vm;
struct SoundPath;
struct SoundHost;

constexpr int kDirectorBoxCapacity = 256;  // debug boxes drawn while the VM shows nothing

enum DirectorState : int32_t {
    kStateBoot = 0,
    kStateTitle = 1,
    kStatePlay = 2,
    kStateRanking = 3,
    kStateQuit = 4,
};

// The whole path the entry resolved: a shorter copy would load and check some other folder
// than the one the entry logged.
constexpr size_t kDirectorDataDirCapacity = kDataDirCapacity;

struct Director {
    DirectorState state;
    ScaffoldShip ship;
    InputState input;       // this frame, written by input_poll before each update
    InputState prev_input;  // the previous frame's input
    uint32_t frame;         // updates so far
    uint32_t score;
    uint32_t high_score;
    uint16_t stage;
    int16_t speed;  // SPD on the HUD
    char data_dir[kDirectorDataDirCapacity];

    // What the director runs, from director_init until the process ends.
    AppOptions opts;    // read once at start
    MessageBoxOut box;  // where the disk-file message goes
    VideoFrame video;   // the host frame every screen is drawn into
    AssetSet assets;
    Vm *vm;             // null in scaffold mode
    SoundPath *sound;   // the driver, chip and audio output; null only when out of memory
    uint32_t data_checksum;   // recording_data_checksum of data_dir, which snapshots carry
    StateOut snapshot_backup;  // the running state, kept aside while a snapshot loads
    ScaffoldGame game;  // foes, shots and level of the scaffold shooter
    SmokeState smoke;   // the smoke-run milestones of this run
    DebugBox boxes[kDirectorBoxCapacity];
};

// Loads the disk data, starts the sound and the VM or the scaffold shooter by the copy's
// verdict (app/verdict.h, the one vexlan-check gives), checks the disk files (the message through box, null
// for standard error only) and enters the title. Cannot fail. d is zero-filled or a director
// of an earlier director_init, whose disk data and VM are let go of and whose frame is kept;
// the frame is allocated when there is none, and so is the sound path, which a later
// director_init keeps. opts null reads as all options off. rule is how the entry chose dir,
// for the disk-file message. audio is the host's audio device for the sound path (copied;
// null: none, the driver runs and nothing is heard).
void director_init(Director *d, const AppOptions *opts, const MessageBoxOut *box, const char *dir,
                   DataDirRule rule = kDirProgramFallback, const SoundHost *audio = nullptr);
// Lets go of what director_init took: the VM, the disk data, the frame and the sound path (so
// an audio device playing from it must be closed first). d may be null.
void director_free(Director *d);
void director_update(Director *d);
void director_render(Director *d);
bool director_should_quit(const Director *d);
void director_start_stage(Director *d, int stage, bool fresh_game);
// "boot", "title", "play", "ranking", "quit", or "other".
const char *director_state_name(int32_t state);

// The pieces the director drives.
const AssetSet *director_assets(const Director *d);
Vm *director_vm(const Director *d);  // null in scaffold mode
SoundPath *director_sound(const Director *d);
FoeList *director_foes(Director *d);
ShotList *director_shots(Director *d);
const LevelState *director_level(const Director *d);
