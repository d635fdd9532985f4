// Keyboard, controller and held-key mapping onto the game keys, and the per-frame poll.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "common/keymap.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

// Each row presses a single key in an otherwise empty state array and compares the whole result. A
// nonzero row therefore also shows that no second bit comes along, and a 0 row shows that the key
// adds nothing. Several keys may share one bit, as Up, W and keypad 8 do.
TEST(KeyboardMap, EachListedKeySetsItsBitAlone)
{
    struct Case {
        SDL_Scancode key;
        KeyBits bits;
    };
    // Keys 1 to 4 are written as raw bits, 0x0100 doubling up to 0x0800, so together they give the
    // 0x0F00 that the held-key test expects for "1 2 3 4".
    const Case cases[] = {
        {SDL_SCANCODE_UP, kKeyUp},
        {SDL_SCANCODE_W, kKeyUp},
        {SDL_SCANCODE_KP_8, kKeyUp},
        {SDL_SCANCODE_DOWN, kKeyDown},
        {SDL_SCANCODE_S, kKeyDown},
        {SDL_SCANCODE_KP_2, kKeyDown},
        {SDL_SCANCODE_LEFT, kKeyLeft},
        {SDL_SCANCODE_A, kKeyLeft},  // A steers, it does not fire
        {SDL_SCANCODE_KP_4, kKeyLeft},
        {SDL_SCANCODE_RIGHT, kKeyRight},
        {SDL_SCANCODE_D, kKeyRight},
        {SDL_SCANCODE_KP_6, kKeyRight},
        {SDL_SCANCODE_Z, kKeyFire},
        {SDL_SCANCODE_SPACE, kKeyFire},
        {SDL_SCANCODE_KP_0, kKeyFire},
        {SDL_SCANCODE_X, kKeyMode},
        {SDL_SCANCODE_N, kKeyMode},
        {SDL_SCANCODE_M, kKeyMode},
        {SDL_SCANCODE_RETURN, kKeyMode},
        {SDL_SCANCODE_KP_ENTER, kKeyMode},
        {SDL_SCANCODE_LSHIFT, kKeyShift},
        {SDL_SCANCODE_RSHIFT, kKeyShift},
        {SDL_SCANCODE_ESCAPE, kKeyStart},  // Escape is START, not QUIT
        {SDL_SCANCODE_1, 0x0100},
        {SDL_SCANCODE_2, 0x0200},
        {SDL_SCANCODE_3, 0x0400},
        {SDL_SCANCODE_4, 0x0800},
        {SDL_SCANCODE_F10, 0x8000},
        // not game keys
        {SDL_SCANCODE_F11, 0},
        {SDL_SCANCODE_Q, 0},
        {SDL_SCANCODE_5, 0},
        {SDL_SCANCODE_KP_5, 0},
        {SDL_SCANCODE_LCTRL, 0},
        {SDL_SCANCODE_RALT, 0},
        // the program's own keys
        {SDL_SCANCODE_P, 0},
        {SDL_SCANCODE_PAUSE, 0},
        {SDL_SCANCODE_F1, 0},
        {SDL_SCANCODE_F9, 0},
        {SDL_SCANCODE_F12, 0},
    };
    for (const Case &c : cases) {
        // The array is indexed by scancode, the layout SDL_GetKeyboardState returns. It is built
        // anew for each row, because a key left down from the row before would add its bit to this
        // one.
        std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
        state[c.key] = 1;
        EXPECT_EQ(input_keyboard_bits(state.data(), SDL_NUM_SCANCODES), c.bits) << SDL_GetScancodeName(c.key);
    }
}

TEST(KeyboardMap, KeysCombineAndTheArrayLengthIsRespected)
{
    // An array with nothing pressed is checked first, so the bits seen afterwards come from the
    // keys set below.
    std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
    EXPECT_EQ(input_keyboard_bits(state.data(), SDL_NUM_SCANCODES), 0);
    state[SDL_SCANCODE_W] = state[SDL_SCANCODE_UP] = state[SDL_SCANCODE_Z] = 1;
    state[SDL_SCANCODE_RSHIFT] = 1;
    // Four keys are down but three bits result, because W and Up merge into the one kKeyUp bit.
    // The next check passes the scancode of right shift as the length, which makes that key the
    // first index outside the array, and kKeyShift drops out.
    EXPECT_EQ(input_keyboard_bits(state.data(), SDL_NUM_SCANCODES), kKeyUp | kKeyFire | kKeyShift);
    // a short state array: right shift lies beyond it and must not be read
    EXPECT_EQ(input_keyboard_bits(state.data(), SDL_SCANCODE_RSHIFT), kKeyUp | kKeyFire);
    // With a length of 0 there is nothing to read, so a null array must give no keys and must not
    // be dereferenced.
    EXPECT_EQ(input_keyboard_bits(nullptr, 0), 0);
}

// While either Alt is down, Return and keypad Enter lose their MODE bit. The other keys keep
// theirs: Alt, Return and X still give kKeyMode because X supplies it, and Ctrl with Return stays
// MODE.
TEST(KeyboardMap, EnterWithAltHeldIsTheFullscreenSwitchNotMode)
{
    struct Case {
        SDL_Scancode alt, enter, other;
        KeyBits bits;
    };
    // SDL_SCANCODE_UNKNOWN fills a column in which no key is meant to be pressed.
    const Case cases[] = {
        {SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN, SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_RALT, SDL_SCANCODE_RETURN, SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_LALT, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN, SDL_SCANCODE_X, kKeyMode},  // X is still MODE
        {SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN, SDL_SCANCODE_Z, kKeyFire},
        {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_UNKNOWN, kKeyMode},  // no Alt: MODE
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RETURN, SDL_SCANCODE_UNKNOWN, kKeyMode},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
        state[c.alt] = state[c.enter] = state[c.other] = 1;
        // Rows with an unused column have just set slot 0, the index of SDL_SCANCODE_UNKNOWN. It
        // is cleared again so that the array holds real keys alone.
        state[SDL_SCANCODE_UNKNOWN] = 0;
        EXPECT_EQ(input_keyboard_bits(state.data(), SDL_NUM_SCANCODES), c.bits)
            << SDL_GetScancodeName(c.alt) << "+" << SDL_GetScancodeName(c.enter) << "+"
            << SDL_GetScancodeName(c.other);
    }
    // Alt beyond a short array is up
    std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
    // Both keys are down in the array, but the length passed below ends just before right Alt. The
    // mapping must treat that Alt as up and report Return as plain MODE.
    state[SDL_SCANCODE_RETURN] = state[SDL_SCANCODE_RALT] = 1;
    EXPECT_EQ(input_keyboard_bits(state.data(), SDL_SCANCODE_RALT), kKeyMode);
}

// The pad mapping is a pure function of an InputPad, so the limits can be tested here to the exact
// unit without SDL. A stick axis counts from 16001 or -16001 outwards, while 16000 and -16000
// still read as centred.
TEST(PadMap, StickThresholdsAreStrictAndButtonsMapAsTabled)
{
    struct Case {
        const char *name;
        InputPad pad;
        KeyBits bits;
    };
    // Value initialisation zeroes the other fields, so the result depends on the two axes alone.
    auto stick = [](int16_t x, int16_t y) {
        InputPad p{};
        p.left_x = x;
        p.left_y = y;
        return p;
    };
    // Takes a pointer to a member, so one helper can press whichever button field a row names and
    // leave the others at zero.
    auto with = [](uint8_t InputPad::*field) {
        InputPad p{};
        p.*field = 1;
        return p;
    };
    // Negative y is up and positive y is down, as SDL reports sticks. The corner row uses both
    // ends of int16_t and must set two bits at once; -32768 has no positive counterpart in 16
    // bits, so a magnitude kept in that type would miss the left direction.
    const Case cases[] = {
        {"centre", stick(0, 0), 0},
        {"x -16000", stick(-16000, 0), 0},
        {"x -16001", stick(-16001, 0), kKeyLeft},
        {"x +16000", stick(16000, 0), 0},
        {"x +16001", stick(16001, 0), kKeyRight},
        {"y -16001", stick(0, -16001), kKeyUp},
        {"y +16001", stick(0, 16001), kKeyDown},
        {"y +16000", stick(0, 16000), 0},
        {"full corner", stick(-32768, 32767), kKeyLeft | kKeyDown},
        {"dpad up", with(&InputPad::dpad_up), kKeyUp},
        {"dpad down", with(&InputPad::dpad_down), kKeyDown},
        {"dpad left", with(&InputPad::dpad_left), kKeyLeft},
        {"dpad right", with(&InputPad::dpad_right), kKeyRight},
        {"A fires", with(&InputPad::a), kKeyFire},
        {"B is MODE", with(&InputPad::b), kKeyMode},
        {"X is SHIFT", with(&InputPad::x), kKeyShift},
        {"Start", with(&InputPad::start), kKeyStart},
        {"Back quits", with(&InputPad::back), kKeyQuit},
    };
    for (const Case &c : cases) EXPECT_EQ(input_pad_bits(c.pad), c.bits) << c.name;
}

// The value is split at spaces, tabs and commas, and each token must match a known word in full,
// whatever its case. Unknown tokens add nothing and do not stop the ones after them: "nonsense,up"
// still gives kKeyUp.
TEST(HoldParse, TokensSeparatorsCaseAndLimits)
{
    // The 5000-character token stands between two valid ones, so the row passes when the parser
    // skips it whole and then picks up "right" again.
    const std::string long_token(5000, 'F');
    // The table keeps a bare pointer into this string, so it has to stay alive and unchanged until
    // the loop is done.
    const std::string with_long = "fire " + long_token + " right";
    struct Case {
        const char *value;
        KeyBits bits;
    };
    // "FIR" and "FIRES" show that neither a prefix nor a longer word matches. In "fire right\n"
    // the second token is "right" with the newline attached, which is unknown, so kKeyFire alone
    // remains.
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {" ,\t,, ", 0},
        {"fire, right", kKeyFire | kKeyRight},
        {"up,down", kKeyUp | kKeyDown},
        {"\tFiRe\t", kKeyFire},
        {"ESC", kKeyStart},
        {"esc", kKeyStart},
        {"eSc", kKeyStart},
        {"ESCAPE", 0},
        {"SPACEBAR", 0},
        {"FIRES", 0},
        {"FIR", 0},
        {"a", kKeyFire},     // the controller's A button
        {"akey", kKeyLeft},  // the keyboard's A key
        {"x", kKeyMode},
        {"b", kKeyMode},
        {"mode", kKeyMode},
        {"c", kKeyShift},
        {"shift", kKeyShift},
        {"w s akey d", kKeyUp | kKeyDown | kKeyLeft | kKeyRight},
        {"z space", kKeyFire},
        {"start", kKeyStart},
        {"1 2 3 4", 0x0F00},
        {"quit", kKeyQuit},
        {"f10", kKeyQuit},
        {"fire\nright", 0},  // a newline belongs to the token
        {"fire;right", 0},
        {"fire right\n", kKeyFire},
        {"fire abcdefghijklmno right", kKeyFire | kKeyRight},   // 15 characters: looked up, unknown
        {"fire abcdefghijklmnop right", kKeyFire | kKeyRight},  // 16: skipped whole
        {"FIREFIREFIREFIRE", 0},
        {with_long.c_str(), kKeyFire | kKeyRight},
        {"nonsense,up", kKeyUp},
    };
    // The failure text is cut to 40 characters because of the 5000-character token, and null is
    // replaced by a word because a std::string cannot be built from a null pointer.
    for (const Case &c : cases)
        EXPECT_EQ(input_parse_hold(c.value), c.bits)
            << "VEXLAN_HOLD=" << (c.value ? std::string(c.value).substr(0, 40) : "(null)");
}

// The two axes are worked out separately. Up with Down gives dy 1, Left with Right gives dx 1, and
// Up with Left gives the diagonal -1, -1. Fire and quit move nothing.
TEST(Directions, DownAndRightWinOverUpAndLeft)
{
    struct Case {
        KeyBits keys;
        int dx, dy;
    };
    const Case cases[] = {
        {0, 0, 0},
        {kKeyUp, 0, -1},
        {kKeyDown, 0, 1},
        {kKeyLeft, -1, 0},
        {kKeyRight, 1, 0},
        {kKeyUp | kKeyDown, 0, 1},
        {kKeyLeft | kKeyRight, 1, 0},
        {kKeyUp | kKeyLeft | kKeyFire, -1, -1},
        {kKeyFire | kKeyQuit, 0, 0},
    };
    for (const Case &c : cases) {
        // Both directions start at 7, a value no row expects, so a 0 in the result must have been
        // written by input_directions and not merely left there.
        InputState s{c.keys, 7, 7};
        input_directions(&s);
        EXPECT_EQ(s.dx, c.dx) << std::hex << c.keys;
        EXPECT_EQ(s.dy, c.dy) << std::hex << c.keys;
        // The opposing bits stay in keys; the conflict is settled in dx and dy alone.
        EXPECT_EQ(s.keys, c.keys);
    }
}

// Shared by the Poll tests. The fixture starts g_dev afresh and opens g_video before each test, so
// a test may change them without undoing it.
InputDevice g_dev;
SysVideo g_video;

// The environment the held keys are read from: VEXLAN_HOLD alone, null when unset.
const char *g_hold;
// Stands in for the environment lookup when the options are read. Names other than VEXLAN_HOLD
// read as unset, so variables set on the machine running the tests cannot alter the result.
const char *hold_env(const char *name)
{
    return std::strcmp(name, "VEXLAN_HOLD") == 0 ? g_hold : nullptr;
}

// The held keys as the program reads them: once, from the environment at start.
KeyBits held_from_env(const char *value)
{
    // Must be set before app_options_read_env runs, because hold_env takes no value of its own and
    // returns whatever g_hold points to at that moment.
    g_hold = value;
    AppOptions o{};
    app_options_read_env(&o, hold_env);
    return o.held;
}

// The poll itself, under SDL's dummy video driver.
class Poll : public ::testing::Test {
protected:
    // The driver must be exactly "dummy", otherwise the test is skipped before a window is opened.
    // A failed sys_init is a fatal failure in SetUp, so GoogleTest does not run the test body.
    void SetUp() override
    {
        const char *driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::strcmp(driver, "dummy") != 0)
            GTEST_SKIP() << "skipped: needs SDL_VIDEODRIVER=dummy";
        // Clears the held keys and host counts a previous test left in the device. It also
        // replaces the video pointer, which is why that is set again below.
        g_dev = InputDevice{};
        // SDL drops controller input while no window has the focus, as under the dummy driver
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(sys_init(&g_video, "Vexlan", 0), 0);
        g_dev.video = &g_video;
    }
    // The input device goes first, while the video it points to is still up.
    void TearDown() override
    {
        input_reset(&g_dev);
        sys_shutdown(&g_video);
    }
    static InputState poll()
    {
        // Each field starts with a value the tests do not expect. A poll that only added bits to
        // keys, or left dx or dy alone when nothing is pressed, would fail.
        InputState s{0xFFFF, 9, 9};
        input_poll(&g_dev, &s);
        return s;
    }
};

TEST_F(Poll, HeldKeysAreReadOnceAndHeldEveryFrame)
{
    // The parsed keys are stored in the device, and three polls in a row must report them without
    // a new read.
    g_dev.held = held_from_env("fire, right");
    for (int frame = 0; frame < 3; frame++) {
        InputState s = poll();
        EXPECT_EQ(s.keys, kKeyFire | kKeyRight);
        EXPECT_EQ(s.dx, 1);
        EXPECT_EQ(s.dy, 0);
    }
    g_hold = "up";  // changing the variable later changes nothing
    // g_hold now says "up", but app_options_read_env has not run again, so the device still holds
    // fire and right.
    EXPECT_EQ(poll().keys, kKeyFire | kKeyRight);
    g_dev.held = held_from_env("up");  // a new run reads it afresh
    InputState s = poll();
    EXPECT_EQ(s.keys, kKeyUp);
    EXPECT_EQ(s.dy, -1);
    // A null value is an unset variable, and it has to clear the earlier "up" rather than keep it.
    g_dev.held = held_from_env(nullptr);
    EXPECT_EQ(poll().keys, 0);
}

TEST_F(Poll, NothingHeldGivesAClearState)
{
    InputState s = poll();
    EXPECT_EQ(s.keys, 0);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.dy, 0);
}

// The first poll takes the SDL_QUIT event off the queue and turns it into kKeyQuit. The second
// finds no such event, so the bit must not have been kept in the device.
TEST_F(Poll, ClosingTheWindowQuitsInThatFrameOnly)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it, so
    // anything but 1 would leave the polls below with nothing to see.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(poll().keys, kKeyQuit);
    EXPECT_EQ(poll().keys, 0);
}

TEST_F(Poll, ProgramKeysAndFocusGoToTheHostNotTheGame)
{
    // Queues a key event without touching SDL's keyboard state array, so the poll sees the press
    // as an event and not as a key being held.
    auto key = [](SDL_Scancode sc, int repeat, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        e.key.repeat = Uint8(repeat);
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // An id of 0 means the game window. SDL gives 0 to no window, so it is free to serve as the
    // default.
    auto window = [](SDL_WindowEventID what, Uint32 id = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = Uint8(what);
        e.window.windowID = id ? id : SDL_GetWindowID(g_video.window);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    // The presses queued here make the counts below: P and Pause give pause 2, F9 twice gives mute
    // 2, F1 and F12 give one each. They are counted per poll, so two presses between frames are
    // not lost.
    key(SDL_SCANCODE_P, 0, 0);
    key(SDL_SCANCODE_PAUSE, 0, 0);
    key(SDL_SCANCODE_P, 1, 0);  // a held key's repeats switch nothing
    key(SDL_SCANCODE_F1, 0, 0);
    key(SDL_SCANCODE_F9, 0, 0);
    key(SDL_SCANCODE_F9, 0, 0);
    key(SDL_SCANCODE_F12, 0, 0);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_FOCUS_GAINED, SDL_GetWindowID(g_video.window) + 100);  // another window's
    InputState s = poll();
    EXPECT_EQ(s.keys, 0);
    EXPECT_EQ(g_dev.host.pause, 2);
    EXPECT_EQ(g_dev.host.overlay, 1);
    EXPECT_EQ(g_dev.host.mute, 2);
    EXPECT_EQ(g_dev.host.screenshot, 1);
    EXPECT_EQ(g_dev.host.focus, -1) << "the game window's last focus event of the poll counts";
    poll();
    EXPECT_EQ(g_dev.host.pause, 0) << "a poll's host events start afresh";
    EXPECT_EQ(g_dev.host.focus, 0);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Alt travels in the event's own modifier field here, since no Alt key is down in the keyboard
    // state.
    key(SDL_SCANCODE_RETURN, 0, KMOD_LALT);  // fullscreen, nothing for the host or the game
    s = poll();
    EXPECT_EQ(s.keys, 0);
    EXPECT_EQ(g_dev.host.focus, 1);
    EXPECT_EQ(g_dev.host.pause + g_dev.host.overlay + g_dev.host.mute + g_dev.host.screenshot, 0);
}

// Follows one virtual controller through plugging in, use, unplugging with a button down, and
// plugging in again. The tests after each step rely on the poll itself to notice the change.
TEST_F(Poll, ControllerIsOpenedWhenPluggedAndClosedWhenUnplugged)
{
    EXPECT_EQ(poll().keys, 0);  // nothing plugged in yet

    // The device has as many axes and buttons as SDL's controller enums have entries, so the enum
    // values can be used directly as raw indexes when setting them.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "skipped: no virtual controllers in this SDL: " << SDL_GetError();
    // This handle is the test's own, needed to set the virtual inputs. SDL counts the opens of a
    // joystick, so it stands beside the one the poll makes.
    SDL_Joystick *stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    auto set_axis = [&](SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(stick, a, v); };
    auto set_button = [&](SDL_GameControllerButton b, int v) {
        SDL_JoystickSetVirtualButton(stick, b, Uint8(v));
    };

    // Pressed before the first poll that can see the controller, so that one poll must both open
    // it and report its button.
    set_button(SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(poll().keys, kKeyFire) << "the poll after plugging in did not open the controller";
    set_button(SDL_CONTROLLER_BUTTON_A, 0);

    struct Case {
        const char *name;
        SDL_GameControllerAxis axis;
        int16_t value;
        KeyBits bits;
        int dx, dy;
    };
    const Case sticks[] = {
        {"x -16000", SDL_CONTROLLER_AXIS_LEFTX, -16000, 0, 0, 0},
        {"x -16001", SDL_CONTROLLER_AXIS_LEFTX, -16001, kKeyLeft, -1, 0},
        {"x +16001", SDL_CONTROLLER_AXIS_LEFTX, 16001, kKeyRight, 1, 0},
        {"y +16001", SDL_CONTROLLER_AXIS_LEFTY, 16001, kKeyDown, 0, 1},
        {"y -32768", SDL_CONTROLLER_AXIS_LEFTY, -32768, kKeyUp, 0, -1},
        {"right stick ignored", SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0, 0, 0},
    };
    for (const Case &c : sticks) {
        set_axis(c.axis, c.value);
        InputState s = poll();
        EXPECT_EQ(s.keys, c.bits) << c.name;
        EXPECT_EQ(s.dx, c.dx) << c.name;
        EXPECT_EQ(s.dy, c.dy) << c.name;
        // Back to the centre before the next row, or this axis would add its direction to that
        // row's result.
        set_axis(c.axis, 0);
    }
    // Y and the left shoulder have no game key, so they must give 0 even though SDL reports them
    // as pressed.
    const std::pair<SDL_GameControllerButton, KeyBits> buttons[] = {
        {SDL_CONTROLLER_BUTTON_B, kKeyMode},
        {SDL_CONTROLLER_BUTTON_X, kKeyShift},
        {SDL_CONTROLLER_BUTTON_Y, 0},
        {SDL_CONTROLLER_BUTTON_START, kKeyStart},
        {SDL_CONTROLLER_BUTTON_BACK, kKeyQuit},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kKeyLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kKeyDown},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
    };
    for (auto [button, bits] : buttons) {
        set_button(button, 1);
        EXPECT_EQ(poll().keys, bits) << SDL_GameControllerGetStringForButton(button);
        set_button(button, 0);
    }

    // unplugged while a button is down: the next poll forgets the controller
    set_button(SDL_CONTROLLER_BUTTON_A, 1);
    // Confirms that A is down as the controller goes away. The two polls after the detach must
    // both give 0, so the press neither sticks nor returns.
    EXPECT_EQ(poll().keys, kKeyFire);
    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_EQ(poll().keys, 0);
    EXPECT_EQ(poll().keys, 0);

    // plugged in again: found on the next poll
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    // Virtual controllers worked earlier in this test, so failing to attach one now is a failure
    // and not a reason to skip.
    ASSERT_GE(index, 0);
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    // Start is used instead of A, so the expected kKeyStart cannot be a leftover from the
    // controller that was pulled out.
    set_button(SDL_CONTROLLER_BUTTON_START, 1);
    EXPECT_EQ(poll().keys, kKeyStart);
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

// The held keys and the controller are merged before the directions are worked out. Left from the
// variable and right from the pad both stay in keys, and the clash is settled as 1 in dx.
TEST_F(Poll, HeldKeysJoinTheController)
{
    g_dev.held = held_from_env("left");
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "skipped: no virtual controllers in this SDL: " << SDL_GetError();
    SDL_Joystick *stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    InputState s = poll();
    EXPECT_EQ(s.keys, kKeyLeft | kKeyRight);
    EXPECT_EQ(s.dx, 1) << "right wins over left";
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
