// The keys and window events that steer the program rather than the game, as one poll saw them.
#pragma once

struct HostEvents {
    int pause;       // presses of Pause or P: each switches the player's pause
    int overlay;     // presses of F1: each shows or hides the keys and frame rate
    int mute;        // presses of F9: each mutes or unmutes
    int screenshot;  // presses of F12
    int quick_save;  // presses of F5
    int quick_load;  // presses of F7
    int rewind;      // Backspace is held
    int fast;        // Tab is held
    int focus;       // the window's keyboard focus at the poll's last focus event: -1 lost, 1 gained, 0 none
};
