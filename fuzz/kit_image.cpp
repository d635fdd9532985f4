// Random files through the kit's image readers (PNG through libpng, PGM/PPM by hand) and,
// when one reads, through the palette and every conversion. Nothing may crash, leak or
// read outside the input; refusals are fine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KitImage img;
    std::string error;
    int rc = kit_is_png(data, size) ? kit_parse_png(data, size, &img, &error)
                                    : kit_parse_pnm(data, size, &img, &error);
    if (rc != 0) return 0;
    // Keep the conversions quick: any size is fine for the reader, but a conversion of more
    // than 256 x 256 pixels only runs the same rows again, at a cost that slows every input.
    if (static_cast<size_t>(img.width) * img.height > 1 << 16) return 0;
    KitPalette pal;
    const KitPalette *use = nullptr;
    if (!img.grey && kit_palette_from_image(img, &pal, &error) == 0) use = &pal;
    std::vector<uint8_t> out;
    for (KitFormat f :
         {KIT_TILES, KIT_SPRITES, KIT_MONO, KIT_GLYPHS, KIT_PLANAR, KIT_PLANAR_MASKED, KIT_PICTURE})
        kit_convert_image(img, use, f, &out, &error);
    return 0;
}
