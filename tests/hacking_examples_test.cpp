// The code HACKING.md shows in its house-style section is the engine's own: each example is
// written once here, compiled against the real declarations, and compared with the text of
// the document, so that neither can change without the other.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/assets.h"
#include "gfx/gfx.h"
#include "vm/native.h"
#include "vm/vm.h"

namespace {

// The signatures of the first example block: return type, name, parameter list.
#define HACKING_DECLARATIONS(X)                                                          \
    X(int, assets_load, (AssetSet * set, const char *dir))                               \
    X(void, gfx_fill_cells,                                                              \
      (GfxContext * ctx, uint16_t address, uint16_t width, uint16_t height, int colour)) \
    X(void, vm_call_native, (Vm * vm, int slot, uint16_t entry))

#define HACKING_CHECK_TYPE(ret, name, params) \
    static_assert(std::is_same_v<decltype(name), ret params>, #name " differs from HACKING.md");
HACKING_DECLARATIONS(HACKING_CHECK_TYPE)
#undef HACKING_CHECK_TYPE

// The statement of the second block, compiled where a Vm and a slot are at hand.
#define HACKING_ACTOR_READ uint16_t kind = actor_word(vm, slot, ACTOR_KIND);
[[maybe_unused]] uint16_t hacking_actor_read(const Vm *vm, int slot)
{
    HACKING_ACTOR_READ
    return kind;
}

#define HACKING_TEXT(...)          #__VA_ARGS__
#define HACKING_EXPANDED_TEXT(...) HACKING_TEXT(__VA_ARGS__)

// Stringising keeps the spacing of the tokens, and clang-format writes `Type * name` inside a
// macro's arguments: the document's `Type *name` is restored here.
std::string declaration_text(const char *ret, const char *name, const char *params)
{
    std::string line = std::string(ret) + " " + name + params + ";";
    for (size_t at; (at = line.find(" * ")) != std::string::npos;) line.replace(at, 3, " *");
    return line;
}

const std::vector<std::string> &shown_declarations()
{
#define HACKING_LINE(ret, name, params) declaration_text(#ret, #name, #params),
    static const std::vector<std::string> lines = {HACKING_DECLARATIONS(HACKING_LINE)};
#undef HACKING_LINE
    return lines;
}

// The code lines of every ```cpp block in the section that starts with `heading`, comments
// and the spaces before them removed, blank lines dropped.
std::vector<std::vector<std::string>> code_blocks(const std::string &doc, const std::string &heading)
{
    std::vector<std::vector<std::string>> blocks;
    size_t begin = doc.find("\n" + heading + "\n");
    if (begin == std::string::npos) return blocks;
    size_t end = doc.find("\n## ", begin + 1);
    std::string section = doc.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    size_t at = 0;
    while ((at = section.find("```cpp\n", at)) != std::string::npos) {
        at += 7;
        size_t close = section.find("```", at);
        if (close == std::string::npos) break;
        std::vector<std::string> lines;
        size_t line_start = at;
        while (line_start < close) {
            size_t nl = section.find('\n', line_start);
            if (nl == std::string::npos || nl > close) nl = close;
            std::string line = section.substr(line_start, nl - line_start);
            size_t comment = line.find("//");
            if (comment != std::string::npos) line.erase(comment);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) lines.push_back(line);
            line_start = nl + 1;
        }
        blocks.push_back(lines);
        at = close + 3;
    }
    return blocks;
}

std::string read_hacking()
{
    std::ifstream in(std::string(VEXLAN_SOURCE_DIR) + "/HACKING.md", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HackingExamples, DeclarationsAreTheRealOnes)
{
    std::string doc = read_hacking();
    ASSERT_FALSE(doc.empty()) << "HACKING.md not found in " << VEXLAN_SOURCE_DIR;
    auto blocks = code_blocks(doc, "## House style");
    ASSERT_GE(blocks.size(), 2u) << "the house style shows declarations, then an actor read";
    EXPECT_EQ(blocks[0], shown_declarations()) << "change tests/hacking_examples_test.cpp with HACKING.md";
    EXPECT_EQ(blocks[1], std::vector<std::string>{HACKING_EXPANDED_TEXT(HACKING_ACTOR_READ)});
}

// The block reader itself: comments, blank lines and other sections stay out.
TEST(HackingExamples, CodeBlocksOfOneSectionOnly)
{
    const std::string doc =
        "# T\n\n## House style\n\ntext\n\n```cpp\nint a(int x);   // why\n\nvoid b();\n```\n"
        "\n```sh\nmake\n```\n\n```cpp\nint c;\n```\n\n## Next\n\n```cpp\nint d;\n```\n";
    auto blocks = code_blocks(doc, "## House style");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], (std::vector<std::string>{"int a(int x);", "void b();"}));
    EXPECT_EQ(blocks[1], std::vector<std::string>{"int c;"});
    EXPECT_TRUE(code_blocks(doc, "## Missing").empty());
}

TEST(HackingExamples, DeclarationTextMatchesTheDocumentsSpacing)
{
    EXPECT_EQ(declaration_text("int", "f", "(AssetSet * set, const char *dir)"),
              "int f(AssetSet *set, const char *dir);");
    EXPECT_EQ(declaration_text("void", "g", "()"), "void g();");
}

}  // namespace
