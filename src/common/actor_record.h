// The layout of one actor record of the script VM: 82 bytes read as 41 little-endian words.
// The VM owns the records; the sprite drawing of the graphics reads the same bytes.
#pragma once

constexpr int ACTOR_BYTES = 82;

// Byte offsets of its words.
constexpr int ACTOR_TYPE = 0;    // 0 = free; 0x8000 spawned, 0x4000 main; class bits; 0x0100 no collision
constexpr int ACTOR_KIND = 4;    // matched by the kind searches
constexpr int ACTOR_DELAY = 6;   // frames still to wait in state 1
constexpr int ACTOR_IP = 8;      // next instruction in chunk[task_chunk]
constexpr int ACTOR_SP = 12;     // call stack depth in bytes, 0 to 68
constexpr int ACTOR_STACK = 14;  // the word pushed at depth d sits at byte 14 + d (up to 81)
constexpr int ACTOR_STACK_LIMIT = 68;
constexpr int ACTOR_X = 34;
constexpr int ACTOR_Y = 36;
constexpr int ACTOR_VX = 38;
constexpr int ACTOR_VY = 40;
constexpr int ACTOR_HEADING = 46;
constexpr int ACTOR_TURN_RATE = 48;
constexpr int ACTOR_SPRITE_CELLS = 56;
constexpr int ACTOR_SPRITE_SLOT = 58;
constexpr int ACTOR_HP = 60;
constexpr int ACTOR_BOX_LEFT = 66;
constexpr int ACTOR_BOX_RIGHT = 68;
constexpr int ACTOR_BOX_TOP = 70;
constexpr int ACTOR_BOX_BOTTOM = 72;
constexpr int ACTOR_SPRITE_W = 76;  // bytes
constexpr int ACTOR_SPRITE_H = 77;
constexpr int ACTOR_SPRITE_SHIFT_MASK = 78;
constexpr int ACTOR_SPRITE_MODE = 79;

// The kind the sustain control keeps alive and the debug boxes single out: the player's ship in
// the game's data (unverified beyond our demo, which uses it the same way).
constexpr int ACTOR_KIND_SUSTAINED = 18;
