/*
 * Reads a PNG through libpng's simplified API as 8-bit RGB, so libpng converts any colour type and
 * removes alpha, then packs each three bytes into one 0x00RRGGBB value, row after row.
 */
#include "support/png_picture.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace navtest {

std::optional<RgbPicture> read_png(const std::string& file, std::string* why) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    auto refuse = [&]() -> std::optional<RgbPicture> {
        if (why) *why = file + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    };
    // refuse frees the image on either failure and copies libpng's message into why when it is
    // given.
    if (!png_image_begin_read_from_file(&image, file.c_str())) return refuse();
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return refuse();
    RgbPicture picture{int(image.width), int(image.height), {}};
    picture.rgb.reserve(bytes.size() / 3);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    return picture;
}

}  // namespace navtest
