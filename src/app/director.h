// The top of the game: boot, title, play, ranking and quit, the frame of the script VM or of
// the scaffold shooter, and the title, ranking and HUD screens.
#pragma once
#include <cstdint>

#include "app/entry.h"
#include "common/keymap.h"
#include "scaffold/scaffold.h"

struct AssetSet;
struct Vm;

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
    InputState input;        // this frame, written by input_poll before each update
    InputState prev_input;   // the previous frame's input
    uint32_t frame;          // updates so far
    uint32_t score;
    uint32_t high_score;
    uint16_t stage;
    int16_t speed;           // SPD on the HUD
    char data_dir[kDirectorDataDirCapacity];
};

// Loads the disk data, starts the sound and the VM (or chooses the scaffold shooter, also for
// an SGM1.DAT without playable stages), checks the disk files and enters the title. Cannot fail.
void director_init(Director *d, const char *dir);
void director_update(Director *d);
void director_render(Director *d);
bool director_should_quit(const Director *d);
void director_start_stage(Director *d, int stage, bool fresh_game);
// "boot", "title", "play", "ranking", "quit", or "other".
const char *director_state_name(int32_t state);

// The process-wide pieces the director drives.
const AssetSet *director_assets();
Vm *director_vm();            // null in scaffold mode
FoeList *director_foes();
ShotList *director_shots();
