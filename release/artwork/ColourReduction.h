#pragma once
// Reduces a full-colour picture to a small palette, as the skin's 16-colour
// pictures need: some palette entries are given (colours other parts of the
// picture must keep exactly), the rest are chosen for the picture's pixels.
#include <QImage>
#include <QRgb>
#include <cstdint>
#include <vector>

namespace artwork {

// A palette of at most `size` colours: every colour of `kept` (which must
// hold fewer than `size` distinct colours), then colours chosen for the
// pixels of `picture` (median cut over its colours, refined by k-means with
// the kept colours taking part but never moving). A chosen colour that most
// of its pixels have exactly is taken as it is, so flat colours stay exact.
std::vector<QRgb> ChoosePalette(const QImage &picture, const std::vector<QRgb> &kept, int size);

// The picture's pixels as indices into palette, row by row, with
// Floyd-Steinberg error diffusion (serpentine) so gradients keep their look.
// A pixel whose colour is in the palette and whose neighbours are too comes
// out as exactly that colour.
std::vector<std::uint8_t> DitherToPalette(const QImage &picture, const std::vector<QRgb> &palette);

// The index of the palette colour nearest to colour.
int NearestIndex(const std::vector<QRgb> &palette, int red, int green, int blue);

} // namespace artwork
