// Quick save and load: the snapshot in memory and in the data set's file.
#include "app/quick_state.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/options.h"
#include "app/paths.h"
#include "app/run_inputs.h"
#include "app/snapshot.h"
#include "assets/assets.h"

namespace {

// Makes path and the folders above it, as needed (0700: states are the user's own).
int make_folders(const char *path)
{
    char part[kQuickPathCapacity];
    const size_t n = std::strlen(path);
    // An empty path would name no folder, and a longer one would not fit the copy that is cut up
    // below.
    if (n == 0 || n >= sizeof part) return -1;
    std::memcpy(part, path, n + 1);
    // Starts at 1 so that a leading slash is not cut down to an empty name, and runs to n so that
    // the terminator counts as the last separator: "/a/b" makes "/a", then "/a/b".
    for (size_t i = 1; i <= n; i++) {
        if (part[i] != '/' && part[i] != '\0') continue;
        const char keep = part[i];
        part[i] = '\0';
        if (mkdir(part, 0700) != 0 && errno != EEXIST) return -1;
        part[i] = keep;
    }
    // EEXIST was accepted above for whatever bears the name, a plain file too, so the last part is
    // checked to be a folder.
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

// "STATE NOT LOADED: " and the reason in capitals, as the notes' font has them.
const char *note_with(char *note, size_t capacity, const char *head, const char *why)
{
    int n = std::snprintf(note, capacity, "%s%s", head, why);
    // n is the length the whole text would have had, which can exceed the buffer, so capacity
    // bounds the loop as well. The cast is there because toupper is undefined for negative char
    // values.
    for (int i = 0; n > 0 && i < n && size_t(i) < capacity; i++)
        note[i] = char(std::toupper(static_cast<unsigned char>(note[i])));
    return note;
}

}  // namespace

void quick_state_init(QuickState *q, const AppOptions *o, uint32_t data_checksum, const char *locked_by)
{
    if (!q) return;
    // Released before the record is cleared, or the old buffer would leak. So q must hold a valid
    // StateOut even on the first call, not uninitialised bytes.
    state_out_free(&q->memory);
    *q = QuickState{};
    q->locked_by = locked_by;
    // The 32 bytes held back leave room for the slash, 8 digits, ".state" and the terminator, 16
    // in all. If no folder is found, path stays empty, and save and load take that as having no
    // file.
    char folder[kQuickPathCapacity - 32];
    if (paths_state_folder(o ? o->xdg_state_home : nullptr, o ? o->home : nullptr, folder, sizeof folder) == 0)
        std::snprintf(q->path, sizeof q->path, "%s/%08x.state", folder, unsigned(data_checksum));
}

void quick_state_free(QuickState *q)
{
    if (q) state_out_free(&q->memory);
}

const char *quick_state_save(QuickState *q, const Director *d, const RunInputs *reads, char *note, size_t capacity)
{
    // The snapshot goes straight into q->memory, so a failure costs the state held there before.
    // The file is not touched on this path.
    if (!q || !d || snapshot_save(d, &q->memory) != 0) {
        if (q) state_out_rewind(&q->memory);  // an incomplete state is no state to load
        std::fprintf(stderr, "vexlan: state not saved: out of memory\n");
        return "STATE NOT SAVED";
    }
    // Memory has it now; the file keeps it for the next run.
    const char *why = nullptr;
    // The file's path cut at its last slash gives the folder to make.
    char folder[kQuickPathCapacity];
    std::snprintf(folder, sizeof folder, "%s", q->path);
    if (char *slash = std::strrchr(folder, '/')) *slash = '\0';
    if (!q->path[0]) {
        why = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
    } else if (const char *input = run_inputs_find(reads, q->path)) {
        std::fprintf(stderr, "vexlan: %s is the input %s; the state stays in memory\n", q->path, input);
        return note_with(note, capacity, kQuickNoteSaved, " (IN MEMORY ONLY)");
    } else if (make_folders(folder) != 0) {
        why = std::strerror(errno);
    } else {
        // From here why is the outcome: null means the file is in place, anything else is the
        // reason reported below.
        AtomicFile f{};
        if (assets_atomic_begin(&f, q->path, &why) == 0) {
            if (assets_atomic_append(&f, q->memory.data, q->memory.size) != 0) {
                assets_atomic_abort(&f);
                why = "the file could not be written";
            } else if (assets_atomic_commit(&f, &why) == 0) {
                why = nullptr;
            }
        }
    }
    if (why) {
        std::fprintf(stderr, "vexlan: state file %s not written: %s\n", q->path[0] ? q->path : "(none)", why);
        // The note lives in the caller's buffer here but is a constant on success, so the buffer
        // must last as long as the note is shown.
        return note_with(note, capacity, kQuickNoteSaved, " (IN MEMORY ONLY)");
    }
    std::fprintf(stderr, "vexlan: state saved: %s\n", q->path);
    return kQuickNoteSaved;
}

const char *quick_state_load(QuickState *q, Director *d, char *note, size_t capacity)
{
    if (!q || !d) return "STATE NOT LOADED";
    if (q->locked_by) return note_with(note, capacity, "NO QUICK LOAD WHILE ", q->locked_by);
    uint8_t *file = nullptr;
    const uint8_t *bytes = q->memory.data;
    size_t size = q->memory.size;
    // The file is read only when memory holds nothing, as at the start of a run.
    if (size == 0) {
        FileRefusal refusal = kFileAccepted;
        if (!q->path[0] || read_whole_file(q->path, kSnapshotFileLimit, &file, &size, &refusal) != 0) {
            // With an empty path no read is tried and refusal still says accepted, so the path has
            // to be tested again here.
            if (refusal == kFileCannotOpen || !q->path[0]) return "NO STATE SAVED";
            std::fprintf(stderr, "vexlan: %s: %s\n", q->path, file_refusal_text(refusal));
            return note_with(note, capacity, "STATE NOT LOADED: ", file_refusal_text(refusal));
        }
        bytes = file;
    }
    SnapshotRefusal why = kSnapshotAccepted;
    const int loaded = snapshot_load(d, bytes, size, &why);
    // bytes may point into this buffer, so it is freed only after the load. When the state came
    // from memory, file is null and free does nothing.
    std::free(file);
    if (loaded != 0) {
        std::fprintf(stderr, "vexlan: state not loaded: %s\n", snapshot_refusal_text(why));
        return note_with(note, capacity, "STATE NOT LOADED: ", snapshot_refusal_text(why));
    }
    return kQuickNoteLoaded;
}
