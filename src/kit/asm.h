// The kit's bytecode assembler: a readable text form of the script instructions, actor
// blocks, condition lists and text streams, assembled into one unpacked chunk.
//
// Source syntax (one statement per line, `;` starts a comment):
//   name:                 label at the current offset
//   name = expr           constant (may use earlier constants and labels)
//   mnemonic a, b, ...    instruction or actor-block operation (src/vm/isa.h; tools/README.md)
//   .entries a, b, ...    entry table (words); the same bytes as dw, named for the reader
//   db / dw a, "text", .. data bytes or words (strings only in db)
//   .org expr             pad with zero bytes up to an offset (never backwards)
//   .include "file"       assemble another source here (path relative to this file)
//   .incbin "file"        copy a file's bytes here (for example a NASM-assembled routine)
// Text streams: t.rep t.jis t.at t.atg t.attr t.paint t.nl t.end, t.sjis "text" (UTF-8
// written as Shift-JIS) and t.glyphs "TEXT" (digits and capitals as glyphs 0x7621 up).
// Expressions: numbers (decimal, 0x hex, 'c'), symbols, joined by + and -.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest source or .incbin file the assembler reads. A chunk is at most 64 KiB, so its
// source and the binaries it includes are far smaller; 4 MiB leaves room for long comments.
constexpr size_t kKitSourceFileLimit = size_t{4} << 20;

// Assembles the file at `path`. Returns 0 and fills `out`, or -1 with one line
// "file:line: message" per error in `errors`.
// Files named by .include and .incbin are looked for beside the including file first,
// then in `include_dirs` in order.
int kit_assemble_file(const std::string &path, std::vector<uint8_t> *out, std::string *errors,
                      const std::vector<std::string> &include_dirs = {});

// Assembles source text; `name` stands for the file in messages and includes are found
// relative to `dir`.
int kit_assemble_text(const std::string &name, const std::string &text, const std::string &dir,
                      std::vector<uint8_t> *out, std::string *errors,
                      const std::vector<std::string> &include_dirs = {});

// Converts UTF-8 text to Shift-JIS pairs (two bytes per character). Returns -1 when a
// character has no two-byte Shift-JIS form.
int kit_utf8_to_sjis(const std::string &text, std::vector<uint8_t> *out);
