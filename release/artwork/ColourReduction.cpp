/*
 * Picks a small palette for a picture and maps the picture's pixels onto it. ChoosePalette counts
 * the distinct colours, seeds free centres by median cut, refines them by k-means against fixed
 * kept centres, then snaps and drops centres before rounding them into palette colours placed
 * after the kept ones. NearestIndex and DitherToPalette map pixels with the same weighted distance
 * the refinement uses, and because the lower index wins a tie, a kept colour beats an equally near
 * chosen one.
 */
#include "ColourReduction.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace artwork {
namespace {

// One colour of the picture and how many pixels have it.
struct Entry {
    // Red, green and blue, each 0 to 255; Histogram masks alpha off before counting.
    std::array<int, 3> channel;
    // Pixels of this colour; at least 1 for every entry Histogram makes.
    long long weight;
};

// A colour being chosen: its position and whether it may move.
struct Centre {
    std::array<double, 3> channel;
    // Set for kept colours: Refine never moves them and SnapAndDropUnused never snaps or drops
    // them.
    bool fixed;
};

// Green weighs most and blue least, roughly as the eye tells colours apart.
constexpr std::array<double, 3> ChannelWeight = {3.0, 4.0, 2.0};
// Refine runs Refinements + 1 rounds (13), each assigning every colour and then moving the free
// centres.
constexpr int Refinements = 12;
// How far, in channel units, carried dither error may take a wanted colour outside 0 to 255.
constexpr double CarriedBeyond = 32;

// Weighted squared distance without the root, which is enough for comparing. Example: a difference
// of 10 in green alone gives 4 × 100 = 400, the same difference in blue gives 200.
template <class A, class B> double Distance(const A &one, const B &other) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = one[c] - other[c];
        sum += ChannelWeight[c] * d * d;
    }
    return sum;
}

// One entry per distinct RGB value, in no particular order; an empty picture gives none.
std::vector<Entry> Histogram(const QImage &picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::unordered_map<QRgb, long long> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x] & RGB_MASK];
    }
    std::vector<Entry> entries;
    entries.reserve(counts.size());
    for (const auto &[colour, weight] : counts)
        entries.push_back({{qRed(colour), qGreen(colour), qBlue(colour)}, weight});
    return entries;
}

// Weighted mean of a range; MedianCut passes only boxes holding at least one entry of weight 1 or
// more, so the division never sees zero.
std::array<double, 3> Mean(std::vector<Entry>::const_iterator begin,
                           std::vector<Entry>::const_iterator end) {
    std::array<double, 3> sum{};
    double weight = 0;
    for (auto it = begin; it != end; ++it) {
        for (int c = 0; c < 3; ++c)
            sum[c] += double(it->channel[c]) * double(it->weight);
        weight += double(it->weight);
    }
    for (double &s : sum)
        s /= weight;
    return sum;
}

// Median cut: the box whose pixels spread widest (times their number) is cut
// at the weighted median of its widest channel, until there are `count`
// boxes; their mean colours start the refinement.
std::vector<std::array<double, 3>> MedianCut(std::vector<Entry> entries, int count) {
    struct Box {
        std::size_t begin, end;
        long long weight;
        int channel, spread;
    };
    // A box's widest channel and its spread; when every channel is flat (a single colour), spread
    // stays 0 and channel -1, and such a box stops the cutting before its channel is used.
    const auto measure = [&entries](std::size_t begin, std::size_t end) {
        Box box{begin, end, 0, 0, -1};
        for (int c = 0; c < 3; ++c) {
            int low = 255, high = 0;
            for (std::size_t i = begin; i < end; ++i) {
                low = std::min(low, entries[i].channel[c]);
                high = std::max(high, entries[i].channel[c]);
            }
            if (high - low > box.spread)
                box.spread = high - low, box.channel = c;
        }
        for (std::size_t i = begin; i < end; ++i)
            box.weight += entries[i].weight;
        return box;
    };
    std::vector<Box> boxes = {measure(0, entries.size())};
    while (int(boxes.size()) < count) {
        // Ranks boxes by spread times pixel count, so a wide box of few pixels can wait behind a
        // narrower, heavier one.
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) {
            return double(a.spread) * double(a.weight) < double(b.spread) * double(b.weight);
        });
        // The box ranked first has no spread, so neither has any other: every box is one colour
        // and further cuts cannot help.
        if (widest->spread <= 0)
            break;
        const Box box = *widest;
        std::sort(entries.begin() + long(box.begin), entries.begin() + long(box.end),
                  [c = box.channel](const Entry &a, const Entry &b) {
                      return a.channel[c] < b.channel[c];
                  });
        long long half = 0;
        std::size_t cut = box.begin;
        // Walks to the weighted median: entries join the left part while it stays at most half the
        // box's weight. Example: weights 1, 1, 4 stop at cut = 2 (left 2, right 4); weights 5, 1,
        // 1 stop at cut = 0, raised to 1 below.
        while (cut + 1 < box.end && (half + entries[cut].weight) * 2 <= box.weight)
            half += entries[cut++].weight;
        // Keeps both parts non-empty: the loop leaves cut below end, and a box with spread above 0
        // holds at least two entries.
        cut = std::max(cut, box.begin + 1);
        *widest = measure(box.begin, cut);
        boxes.push_back(measure(cut, box.end));
    }
    std::vector<std::array<double, 3>> means;
    for (const Box &box : boxes)
        means.push_back(Mean(entries.begin() + long(box.begin), entries.begin() + long(box.end)));
    return means;
}

// The strict comparison keeps the first of equally near centres, and the fixed centres come first.
std::size_t Nearest(const std::vector<Centre> &centres, const std::array<int, 3> &colour) {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double d = Distance(centres[i].channel, colour);
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return best;
}

// A free centre that no pixel chose moves to the colour served worst (its
// pixels times their distance to the centre they chose).
void Reseat(Centre &centre, const std::vector<Centre> &centres, const std::vector<Entry> &entries,
            const std::vector<std::size_t> &owner) {
    // The centre stays where it is when every colour sits exactly on its centre (all costs 0).
    double worst = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double cost =
            Distance(centres[owner[i]].channel, entries[i].channel) * double(entries[i].weight);
        if (cost > worst) {
            worst = cost;
            centre.channel = {double(entries[i].channel[0]), double(entries[i].channel[1]),
                              double(entries[i].channel[2])};
        }
    }
}

// k-means over the picture's colours; the fixed centres draw the pixels near
// them, so the free ones go where the kept colours serve the picture badly.
// Returns the centre each colour chose last.
std::vector<std::size_t> Refine(std::vector<Centre> &centres, const std::vector<Entry> &entries) {
    std::vector<std::size_t> owner(entries.size());
    for (int round = 0; round <= Refinements; ++round) {
        // Per centre: the weighted channel sums, then the total weight in slot 3.
        std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
        for (std::size_t i = 0; i < entries.size(); ++i) {
            owner[i] = Nearest(centres, entries[i].channel);
            for (int c = 0; c < 3; ++c)
                sums[owner[i]][c] += double(entries[i].channel[c]) * double(entries[i].weight);
            sums[owner[i]][3] += double(entries[i].weight);
        }
        for (std::size_t k = 0; k < centres.size(); ++k) {
            if (centres[k].fixed)
                continue;
            // An empty free centre would divide by zero below; it is moved to the worst-served
            // colour instead.
            if (sums[k][3] == 0) {
                Reseat(centres[k], centres, entries, owner);
                continue;
            }
            for (int c = 0; c < 3; ++c)
                centres[k].channel[c] = sums[k][c] / sums[k][3];
        }
    }
    // These are the assignments of the last round, made before that round moved the free centres.
    return owner;
}

// A free centre that most of its pixels match exactly snaps onto them, so
// flat colours stay exact; one that no pixel chose is left out.
void SnapAndDropUnused(std::vector<Centre> &centres, const std::vector<Entry> &entries,
                       const std::vector<std::size_t> &owner) {
    // Per centre: pixels owned, the weight of its heaviest single colour, and that colour.
    std::vector<long long> total(centres.size(), 0), top(centres.size(), 0);
    std::vector<std::array<int, 3>> topColour(centres.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t k = owner[i];
        total[k] += entries[i].weight;
        if (entries[i].weight > top[k])
            top[k] = entries[i].weight, topColour[k] = entries[i].channel;
    }
    for (std::size_t k = 0; k < centres.size(); ++k) {
        // Snaps when one colour holds at least half the centre's pixels. Example: 60 of 100 pixels
        // of one colour snaps; 40 of 100 does not.
        if (!centres[k].fixed && top[k] * 2 >= total[k] && total[k] > 0)
            centres[k].channel = {double(topColour[k][0]), double(topColour[k][1]),
                                  double(topColour[k][2])};
    }
    std::vector<Centre> chosen;
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (centres[k].fixed || total[k] > 0)
            chosen.push_back(centres[k]);
    }
    centres.swap(chosen);
}

// Rounds half up and clamps to 0..255. Example: 127.5 gives 128, 300 gives 255, -40 gives 0.
int Channel(double value) {
    return std::clamp(int(value + 0.5), 0, 255);
}

} // namespace

// Kept colours get alpha 255 so they compare equal to the qRgb values made below; a repeated
// colour keeps its first place.
std::vector<QRgb> ChoosePalette(const QImage &picture, const std::vector<QRgb> &kept, int size) {
    std::vector<QRgb> palette;
    for (QRgb colour : kept) {
        if (std::find(palette.begin(), palette.end(), colour | ~RGB_MASK) == palette.end())
            palette.push_back(colour | ~RGB_MASK);
    }
    const std::vector<Entry> entries = Histogram(picture);
    // With no room left or no pixels, the palette is the kept colours alone.
    if (int(palette.size()) >= size || entries.empty())
        return palette;
    std::vector<Centre> centres;
    for (QRgb colour : palette)
        centres.push_back(
            {{double(qRed(colour)), double(qGreen(colour)), double(qBlue(colour))}, true});
    // Median cut fills only the remaining slots, and returns fewer means when the picture has
    // fewer distinct colours.
    for (const auto &mean : MedianCut(entries, size - int(palette.size())))
        centres.push_back({mean, false});
    // The snap needs Refine's final assignments, so Refine must run first.
    SnapAndDropUnused(centres, entries, Refine(centres, entries));
    for (const Centre &centre : centres) {
        const QRgb colour = qRgb(Channel(centre.channel[0]), Channel(centre.channel[1]),
                                 Channel(centre.channel[2]));
        // Fixed centres are already in the palette; a free one that rounds onto an existing colour
        // is left out, so the palette can come out shorter than size.
        if (!centre.fixed && std::find(palette.begin(), palette.end(), colour) == palette.end())
            palette.push_back(colour);
    }
    return palette;
}

// Same weighted distance as the refinement; a tie goes to the lower index, so kept colours, placed
// first, win it.
int NearestIndex(const std::vector<QRgb> &palette, int red, int green, int blue) {
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::array<int, 3> colour = {qRed(palette[i]), qGreen(palette[i]), qBlue(palette[i])};
        const double d = Distance(colour, std::array<int, 3>{red, green, blue});
        if (d < bestDistance)
            bestDistance = d, best = int(i);
    }
    return best;
}

std::vector<std::uint8_t> DitherToPalette(const QImage &picture, const std::vector<QRgb> &palette) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width(), height = rgb.height();
    // One byte per pixel, row-major from the top row.
    std::vector<std::uint8_t> indices(std::size_t(width) * std::size_t(height));
    // The error carried into this row and the next, per channel; one pixel
    // of margin on each side.
    std::vector<std::array<double, 3>> here(std::size_t(width) + 2), below(std::size_t(width) + 2);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        // Even rows run left to right and odd rows right to left, so error does not pile up along
        // one side.
        const bool rightwards = y % 2 == 0;
        const int step = rightwards ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = rightwards ? i : width - 1 - i;
            // Position in the error rows, shifted by the one-pixel margin so at - 1 and at + 1
            // stay in range at both ends; error sent into a margin is never read again.
            const long at = x + 1;
            std::array<double, 3> wanted = {qRed(line[x]) + here[std::size_t(at)][0],
                                            qGreen(line[x]) + here[std::size_t(at)][1],
                                            qBlue(line[x]) + here[std::size_t(at)][2]};
            // Carried error may push a little beyond the colour range, so that
            // it is not lost at the ends of it; no further, or it would smear.
            for (double &w : wanted)
                w = std::clamp(w, -CarriedBeyond, 255.0 + CarriedBeyond);
            // The wanted colour is rounded and clamped only for the search; the error below is
            // taken from the unrounded value.
            const int index =
                NearestIndex(palette, Channel(wanted[0]), Channel(wanted[1]), Channel(wanted[2]));
            indices[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(index);
            const std::array<int, 3> got = {qRed(palette[index]), qGreen(palette[index]),
                                            qBlue(palette[index])};
            for (int c = 0; c < 3; ++c) {
                // Floyd-Steinberg shares: 7/16 to the next pixel in this row's direction, then
                // 3/16, 5/16 and 1/16 to the pixels below behind, under and ahead; together they
                // carry the whole error.
                const double error = wanted[c] - got[c];
                here[std::size_t(at + step)][c] += error * 7 / 16;
                below[std::size_t(at - step)][c] += error * 3 / 16;
                below[std::size_t(at)][c] += error * 5 / 16;
                below[std::size_t(at + step)][c] += error * 1 / 16;
            }
        }
        // The error gathered for the next row becomes current, and the old current row is cleared
        // for reuse as the row below.
        here.swap(below);
        std::fill(below.begin(), below.end(), std::array<double, 3>{0, 0, 0});
    }
    return indices;
}

} // namespace artwork
