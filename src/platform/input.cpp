// Player input from SDL: the keyboard state and the first game controller, polled once a frame
// into the game keys.
#include "platform/input.h"
#include "platform/video.h"

#include <SDL.h>

#include <csignal>
#include <signal.h>

namespace {

// Set by the handler of SIGHUP and SIGQUIT, read by the poll. A signal handler reaches no
// record, so this one flag is the process's; setting it is all the handler does.
volatile std::sig_atomic_t g_quit_signal = 0;

void on_quit_signal(int)
{
    g_quit_signal = 1;
}

// The mapping's scancodes are the USB usage numbers; SDL must agree.
static_assert(kScanA == SDL_SCANCODE_A && kScanD == SDL_SCANCODE_D && kScanM == SDL_SCANCODE_M &&
              kScanN == SDL_SCANCODE_N && kScanS == SDL_SCANCODE_S && kScanW == SDL_SCANCODE_W &&
              kScanX == SDL_SCANCODE_X && kScanZ == SDL_SCANCODE_Z);
static_assert(kScan1 == SDL_SCANCODE_1 && kScan2 == SDL_SCANCODE_2 && kScan3 == SDL_SCANCODE_3 &&
              kScan4 == SDL_SCANCODE_4 && kScanReturn == SDL_SCANCODE_RETURN &&
              kScanEscape == SDL_SCANCODE_ESCAPE && kScanSpace == SDL_SCANCODE_SPACE &&
              kScanF10 == SDL_SCANCODE_F10);
static_assert(kScanRight == SDL_SCANCODE_RIGHT && kScanLeft == SDL_SCANCODE_LEFT &&
              kScanDown == SDL_SCANCODE_DOWN && kScanUp == SDL_SCANCODE_UP);
static_assert(kScanKpEnter == SDL_SCANCODE_KP_ENTER && kScanKp2 == SDL_SCANCODE_KP_2 &&
              kScanKp4 == SDL_SCANCODE_KP_4 && kScanKp6 == SDL_SCANCODE_KP_6 &&
              kScanKp8 == SDL_SCANCODE_KP_8 && kScanKp0 == SDL_SCANCODE_KP_0 &&
              kScanLShift == SDL_SCANCODE_LSHIFT && kScanRShift == SDL_SCANCODE_RSHIFT &&
              kScanLAlt == SDL_SCANCODE_LALT && kScanRAlt == SDL_SCANCODE_RALT);

void open_first_controller(InputDevice *dev)
{
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        if (!SDL_IsGameController(i)) continue;
        dev->pad = SDL_GameControllerOpen(i);
        if (dev->pad) return;
    }
}

KeyBits controller_bits(InputDevice *dev)
{
    if (dev->pad && !SDL_GameControllerGetAttached(dev->pad)) {
        SDL_GameControllerClose(dev->pad);
        dev->pad = nullptr;
    }
    if (!dev->pad) open_first_controller(dev);  // tried again on every poll until one is there
    SDL_GameController *open = dev->pad;
    if (!open) return 0;
    auto button = [open](SDL_GameControllerButton b) {
        return uint8_t(SDL_GameControllerGetButton(open, b) ? 1 : 0);
    };
    InputPad pad{};
    pad.left_x = SDL_GameControllerGetAxis(open, SDL_CONTROLLER_AXIS_LEFTX);
    pad.left_y = SDL_GameControllerGetAxis(open, SDL_CONTROLLER_AXIS_LEFTY);
    pad.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    pad.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    pad.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad.a = button(SDL_CONTROLLER_BUTTON_A);
    pad.b = button(SDL_CONTROLLER_BUTTON_B);
    pad.x = button(SDL_CONTROLLER_BUTTON_X);
    pad.start = button(SDL_CONTROLLER_BUTTON_START);
    pad.back = button(SDL_CONTROLLER_BUTTON_BACK);
    return input_pad_bits(pad);
}

// Focus changes of other windows (a message box's, say) are not the game's.
bool for_game_window(const InputDevice *dev, Uint32 id)
{
    return !dev->video || !dev->video->window || SDL_GetWindowID(dev->video->window) == id;
}

}  // namespace

void input_poll(InputDevice *dev, InputState *state)
{
    if (!dev || !state) return;
    state->keys = 0;
    state->dx = 0;
    state->dy = 0;
    dev->host = HostEvents{};
    // the game keys are read as a state array below; the key events are the program's own keys
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            state->keys |= kKeyQuit;
        } else if (event.type == SDL_WINDOWEVENT && for_game_window(dev, event.window.windowID)) {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) dev->host.focus = -1;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) dev->host.focus = 1;
        } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            switch (event.key.keysym.scancode) {
                case SDL_SCANCODE_F11: sys_toggle_fullscreen(dev->video); break;
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                    if (event.key.keysym.mod & KMOD_ALT) sys_toggle_fullscreen(dev->video);
                    break;
                case SDL_SCANCODE_PAUSE:
                case SDL_SCANCODE_P: dev->host.pause++; break;
                case SDL_SCANCODE_F1: dev->host.overlay++; break;
                case SDL_SCANCODE_F9: dev->host.mute++; break;
                case SDL_SCANCODE_F12: dev->host.screenshot++; break;
                case SDL_SCANCODE_F5: dev->host.quick_save++; break;
                case SDL_SCANCODE_F7: dev->host.quick_load++; break;
                default: break;
            }
        }
    }
    if (g_quit_signal) state->keys |= kKeyQuit;
    int count = 0;
    const Uint8 *keyboard = SDL_GetKeyboardState(&count);
    // held, not pressed: they act for as long as they are down
    dev->host.rewind = count > SDL_SCANCODE_BACKSPACE && keyboard[SDL_SCANCODE_BACKSPACE];
    dev->host.fast = count > SDL_SCANCODE_TAB && keyboard[SDL_SCANCODE_TAB];
    state->keys |= input_keyboard_bits(keyboard, count);
    state->keys |= controller_bits(dev);
    state->keys |= dev->held;
    input_directions(state);
}

void input_reset(InputDevice *dev)
{
    if (!dev) return;
    if (dev->pad && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerClose(dev->pad);
    dev->pad = nullptr;
}

void input_catch_signals()
{
    static const int kSignals[] = {SIGHUP, SIGQUIT};
    for (int sig : kSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_quit_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;  // a write or read under way goes on
        sigaction(sig, &sa, nullptr);
    }
}
