// The director's states and their frames: boot, title, play in the script VM or the scaffold
// shooter, game over and ranking, and the screens drawn for each.
#include "app/director.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/diagnostics.h"
#include "app/entry.h"
#include "app/paths.h"
#include "app/recording.h"
#include "app/run_inputs.h"
#include "app/verdict.h"
#include "assets/assets.h"
#include "gfx/debug_boxes.h"
#include "sound/fplay_machine.h"
#include "sound/sound.h"
#include "sound/sound_path.h"
#include "vm/queries.h"
#include "vm/vm.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kSubtitlePixel = 0xFFA0A0A0;
constexpr uint32_t kPromptPixel = 0xFFFFFF00;  // alpha 0: still shows white
constexpr uint32_t kNoAssetsPixel = 0xFFFF8080;
constexpr uint32_t kChunksPixel = 0xFF80FF80;
constexpr uint32_t kGameOverPixel = 0xFFFF4040;
constexpr uint32_t kHudSecondPixel = 0xFFC0C0C0;

constexpr const char *kSubtitle = "Plays your own disk files";

// What start-up made of the driver files, for the disk-file check.
unsigned driver_disk_flags(const SoundPath *sound, bool ready)
{
    if (ready) return kDiskDriverReady;
    unsigned unusable = sound_unusable_files(sound);
    if (!unusable) return kDiskDriverNoStart;
    return ((unusable & kFplayComUnusable) ? kDiskFplayUnusable : 0) |
           ((unusable & kFplaySongUnusable) ? kDiskSongUnusable : 0);
}

// Set now and up in the previous frame; only the low byte of the keys takes part.
bool newly_pressed(const Director *d, KeyBits bits)
{
    unsigned now = d->input.keys & 0xFF, before = d->prev_input.keys & 0xFF;
    return (now & ~before & bits) != 0;
}

void game_over(Director *d)
{
    sound_stop_music(d->sound);
    if (d->score > d->high_score) d->high_score = d->score;
    d->state = kStateRanking;
}

void common_play_ending(Director *d)
{
    if (d->state == kStatePlay && newly_pressed(d, kKeyStart)) {
        sound_stop_music(d->sound);
        d->state = kStateTitle;
    }
}

void vm_frame(Director *d)
{
    Vm *vm = d->vm;
    if (d->opts.sustain) vm_sustain(vm);
    KeyBits keys = d->input.keys;
    vm_feed_keys(vm, &keys);
    vm_step(vm);
    VmFacts facts{};
    vm_facts(vm, &facts);
    d->score = facts.score;
    if (facts.high_score > d->high_score) d->high_score = facts.high_score;
    d->speed = facts.speed;
    if (facts.stage_chunk >= 2 && facts.stage_chunk <= 6)
        d->stage = static_cast<uint16_t>(facts.stage_chunk - 1);
    if (vm_quit_requested(vm)) {
        // A damaged script can reach the quit instruction: say why the program ends.
        if (!(d->input.keys & kKeyQuit)) std::fprintf(stderr, "vm: the script quit at frame %u\n", d->frame);
        d->state = kStateQuit;
    } else if (vm_title_requested(vm) || facts.lives <= 0) {
        sound_stop_music(d->sound);
        if (d->score > d->high_score) d->high_score = d->score;
        d->state = facts.lives <= 0 ? kStateRanking : kStateTitle;
    } else {
        common_play_ending(d);
    }
}

void scaffold_frame(Director *d)
{
    ScaffoldGame *g = &d->game;
    ship_move(&d->ship, d->input.keys);
    level_note_gone(&g->level, foes_update(&g->foes));
    level_update(&g->level, &g->foes);
    d->speed = static_cast<int16_t>(level_speed(&g->level));
    shots_update(&g->shots);
    if (newly_pressed(d, kKeyFire)) {
        Shot shot{
            static_cast<int16_t>(d->ship.x + 8), static_cast<int16_t>(d->ship.y - 8), 0, -8, 4, 8, 1, 90};
        shots_fire(&g->shots, &shot);
        sound_play_effect(d->sound, 1);
    }
    if (ship_hit_foes(&d->ship, &g->foes)) sound_play_effect(d->sound, 2);
    shots_hit_foes(&g->shots, &g->foes);
    int hits = 0;
    d->score += foes_collect_score(&g->foes, &hits);
    for (int i = 0; i < hits; i++) sound_play_effect(d->sound, 37);
    if (d->ship.lives <= 0) {
        game_over(d);
    } else if (level_cleared(&g->level)) {
        if (d->stage <= 4) {
            director_start_stage(d, d->stage + 1, false);
            common_play_ending(d);
        } else {
            game_over(d);
        }
    } else {
        common_play_ending(d);
    }
}

void draw_hud(Director *d, int lives, unsigned cell, int speed)
{
    char line[80];
    std::snprintf(line, sizeof line, "SCORE %u  HI %u  LIVES %d", d->score, d->high_score, lives);
    sys_draw_text(&d->video, 8, 8, line, kWhite);
    std::snprintf(line, sizeof line, "STAGE %u  CELL %u  SPD %d", d->stage, cell, speed);
    sys_draw_text(&d->video, 8, 24, line, kHudSecondPixel);
}

void render_title(Director *d)
{
    VideoFrame *out = &d->video;
    sys_draw_text(out, 200, 140, "VEXLAN", kWhite);
    sys_draw_text(out, 180, 180, kSubtitle, kSubtitlePixel);
    sys_draw_text(out, 200, 240, "PRESS Z / SPACE", kPromptPixel);
    if (!d->assets.loaded) {
        sys_draw_text(out, 160, 280, "No assets (scaffold mode)", kNoAssetsPixel);
    } else {
        char line[80];
        std::snprintf(line, sizeof line, "SGM1 chunks: %u", d->assets.chunk_count);
        sys_draw_text(out, 200, 280, line, kChunksPixel);
    }
}

void render_ranking(Director *d)
{
    VideoFrame *out = &d->video;
    char line[80];
    sys_draw_text(out, 240, 160, "GAME OVER", kGameOverPixel);
    std::snprintf(line, sizeof line, "SCORE %u", d->score);
    sys_draw_text(out, 240, 200, line, kWhite);
    sys_draw_text(out, 200, 260, "PRESS Z / SPACE", kPromptPixel);
}

void render_vm_play(Director *d)
{
    if (vm_screen_has_content(d->vm)) {
        if (d->video.pixels) vm_compose(d->vm, d->video.pixels, kFrameWidth, kFrameHeight);
        return;
    }
    int n = vm_debug_boxes(d->vm, d->boxes, kDirectorBoxCapacity);
    gfx_draw_debug_boxes(d->video.pixels, d->boxes, n);
    VmFacts facts{};
    vm_facts(d->vm, &facts);
    draw_hud(d, facts.lives, facts.cell, facts.speed);
}

void render_scaffold_play(Director *d)
{
    ship_draw(&d->ship, &d->video);
    foes_draw(&d->game.foes, &d->video);
    shots_draw(&d->game.shots, &d->video);
    draw_hud(d, d->ship.lives, level_cell(&d->game.level), d->speed);
}

}  // namespace

const char *director_state_name(int32_t state)
{
    switch (state) {
        case kStateBoot: return "boot";
        case kStateTitle: return "title";
        case kStatePlay: return "play";
        case kStateRanking: return "ranking";
        case kStateQuit: return "quit";
        default: return "other";
    }
}

const AssetSet *director_assets(const Director *d)
{
    return d ? &d->assets : nullptr;
}
Vm *director_vm(const Director *d)
{
    return d ? d->vm : nullptr;
}
SoundPath *director_sound(const Director *d)
{
    return d ? d->sound : nullptr;
}
FoeList *director_foes(Director *d)
{
    return d ? &d->game.foes : nullptr;
}
ShotList *director_shots(Director *d)
{
    return d ? &d->game.shots : nullptr;
}
const LevelState *director_level(const Director *d)
{
    return d ? &d->game.level : nullptr;
}

void director_init(Director *d, const AppOptions *opts, const MessageBoxOut *box, const char *dir,
                   DataDirRule rule, const SoundHost *audio)
{
    if (!d) return;
    // A second start in the same process (tests) lets go of the first one's data and keeps
    // its frame and its sound path, which an audio device may be playing from.
    vm_destroy(d->vm);
    assets_free(&d->assets);
    VideoFrame video = d->video;
    SoundPath *sound = d->sound;
    state_out_free(&d->snapshot_backup);
    *d = Director{};
    d->video = video;
    d->sound = sound;
    if (!d->sound) sound_path_create(&d->sound);  // out of memory: a silent game
    sound_set_host(d->sound, audio);
    sys_frame_alloc(&d->video);  // when out of memory the screens draw nothing
    if (opts) d->opts = *opts;
    if (box) d->box = *box;
    d->stage = 1;
    if (dir) std::snprintf(d->data_dir, sizeof d->data_dir, "%s", dir);
    d->data_checksum = recording_data_checksum(d->data_dir);

    ship_reset(&d->ship);
    foes_clear(&d->game.foes);
    shots_clear(&d->game.shots);

    // Each disk file is checked once, as its reader will; the log lines and the message's rows
    // both come from this record.
    DiskFiles files;
    disk_files_check(&files, d->data_dir);

    // SONG.DAT comes with the asset set, read even when SGM1.DAT is not there.
    int assets_result = assets_load(&d->assets, d->data_dir);
    char program_dir[1024];
    // The rhythm ROM is looked for in the data folders too (heap: 17 paths of 1024 bytes); a
    // front end's firmware folder stands where the program's own folder would.
    auto search = std::make_unique<SoundSearch>();
    const char *rom_home = d->opts.firmware_dir;
    if (!rom_home && program_directory(program_dir, sizeof program_dir) == 0) rom_home = program_dir;
    run_inputs_sound_search(search.get(), &d->opts, d->data_dir, rom_home);
    search->files.song = d->assets.song;
    search->files.song_size = d->assets.song_size;
    unsigned disk_flags = driver_disk_flags(d->sound, sound_start(d->sound, &search->files) == 0);

    if (assets_result != 0) {
        std::fprintf(stderr, "assets: SGM1.DAT was not loaded from %s\n", d->data_dir);
        disk_flags |= kDiskSgm1Unreadable;  // shown only when the file is there
    } else {
        std::fprintf(stderr, "assets: loaded SGM1 (%u chunks, %zu bytes) from %s\n", d->assets.chunk_count,
                     d->assets.sgm1_size, d->data_dir);
    }
    // The same verdict as vexlan-check's: the VM plays only a copy whose stages can start, and
    // a copy that fails the self-test is named in one line and played all the same.
    Verdict verdict;
    verdict_judge(&verdict, &d->assets, &files, kVerdictQuiet, &d->vm);
    if (d->vm) d->vm->sound = d->sound;
    verdict_log(&verdict);
    if (verdict.kind == kVerdictNoStage) disk_flags |= kDiskSgm1Damaged;

    disk_files_apply_flags(&files, disk_flags);
    disk_files_log(&files, d->data_dir);
    check_disk_files(&d->box, d->data_dir, &files, disk_flags, rule);
    d->state = kStateTitle;
    diagnostics_announce(d);
}

void director_free(Director *d)
{
    if (!d) return;
    vm_destroy(d->vm);
    d->vm = nullptr;
    assets_free(&d->assets);
    sys_frame_free(&d->video);
    sound_path_destroy(d->sound);
    d->sound = nullptr;
    state_out_free(&d->snapshot_backup);
}

void director_start_stage(Director *d, int stage, bool fresh_game)
{
    if (!d) return;
    int16_t lives = d->ship.lives;
    if (d->vm) {
        vm_start_stage(d->vm, stage);
        vm_set_high_score(d->vm, d->high_score);
        d->stage = static_cast<uint16_t>(stage);
    } else {
        foes_clear(&d->game.foes);
        shots_clear(&d->game.shots);
        level_start(&d->game.level, stage);
        d->stage = static_cast<uint16_t>(stage);
        d->speed = static_cast<int16_t>(level_speed(&d->game.level));
    }
    ship_reset(&d->ship);
    if (!fresh_game) d->ship.lives = lives;
}

void director_update(Director *d)
{
    if (!d) return;
    d->frame++;
    switch (d->state) {
        case kStateBoot: d->state = kStateTitle; break;
        case kStateTitle:
            if (newly_pressed(d, kKeyStart | kKeyFire)) {
                d->score = 0;
                director_start_stage(d, 1, true);
                d->state = kStatePlay;
                sound_play_music(d->sound, 0);
            }
            break;
        case kStatePlay:
            if (d->vm)
                vm_frame(d);
            else
                scaffold_frame(d);
            break;
        case kStateRanking:
            if (newly_pressed(d, kKeyStart | kKeyFire)) d->state = kStateTitle;
            break;
        default: break;
    }
    d->prev_input = d->input;
    diagnostics_update_tail(d);
}

void director_render(Director *d)
{
    if (!d) return;
    sys_clear(&d->video, 8, 8, 24);
    switch (d->state) {
        case kStateTitle: render_title(d); break;
        case kStateRanking: render_ranking(d); break;
        case kStatePlay:
            if (d->vm)
                render_vm_play(d);
            else
                render_scaffold_play(d);
            break;
        default: break;
    }
}

bool director_should_quit(const Director *d)
{
    return !d || d->state == kStateQuit || (d->input.keys & kKeyQuit);
}
