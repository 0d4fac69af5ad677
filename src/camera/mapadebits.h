#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A packed device-independent bitmap, as a video frame is handed out
// (BITMAPINFOHEADER, colour table, pixel rows padded to 32 bits, bottom-up
// unless the height is negative), turned into a picture.
//
// Accepted: 1, 4, 8, 16, 24 and 32 bits uncompressed (BI_RGB), and 16 or 32
// bits with colour masks (BI_BITFIELDS: 5-6-5, 5-5-5 or 8-8-8). With a
// 40-byte header the three masks follow it; larger headers carry them. Up to
// 8 bits a colour count of 0 means the full table of 2^bits entries. Nothing
// comes back for an empty or all-zero buffer, any other format, or a header
// whose table or pixels would reach past the end of the words.
std::optional<QImage> DibToPicture(const uint32_t* palabras, std::size_t cantidad);

inline std::optional<QImage> DibToPicture(const std::vector<uint32_t>& palabras)
{
    return DibToPicture(palabras.data(), palabras.size());
}
