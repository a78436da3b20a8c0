#include "cc/tetrahedral.h"

#include "cc/tables.h"

namespace ktr::cc {

namespace {

// Byte offsets of a node step along each axis (red, green, blue).
constexpr int kStepR = 3;
constexpr int kStepG = 3 * kLutNodes;
constexpr int kStepB = 3 * kLutNodes * kLutNodes;

struct Axis {
    int index;    // node index * step
    int fraction; // 0..16
    int step;     // to the next node; 0 when the fraction is 0, so that the
                  // top node is never passed (its weight is 0 then anyway)
};

Axis AxisOf(std::uint8_t v, int step)
{
    const int fraction = v % kLutNodeStep;
    return {(v / kLutNodeStep) * step, fraction, fraction ? step : 0};
}

} // namespace

void InterpolatePixel(const std::uint8_t* lut, const std::uint8_t* gamma, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b, std::uint8_t out[3])
{
    const Axis ar = AxisOf(r, kStepR);
    const Axis ag = AxisOf(g, kStepG);
    const Axis ab = AxisOf(b, kStepB);
    const int fr = ar.fraction, fg = ag.fraction, fb = ab.fraction;
    const std::uint8_t* n000 = lut + ar.index + ag.index + ab.index;
    const int sr = ar.step, sg = ag.step, sb = ab.step;
    const std::uint8_t* n111 = n000 + sr + sg + sb;
    // Two further vertices and the four weights of the tetrahedron that
    // holds the point.
    const std::uint8_t* v1;
    const std::uint8_t* v2;
    int w0, w1, w2, w3;
    if (fg < fr) {
        if (fb < fg) {
            v1 = n000 + sr;
            v2 = n000 + sr + sg;
            w0 = 17 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
        } else if (fr < fb) {
            v1 = n000 + sb;
            v2 = n000 + sr + sb;
            w0 = 17 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
        } else {
            v1 = n000 + sr;
            v2 = n000 + sr + sb;
            w0 = 17 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
        }
    } else {
        if (fb < fr) {
            v1 = n000 + sg;
            v2 = n000 + sr + sg;
            w0 = 17 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
        } else if (fg < fb) {
            v1 = n000 + sb;
            v2 = n000 + sg + sb;
            w0 = 17 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
        } else {
            v1 = n000 + sg;
            v2 = n000 + sg + sb;
            w0 = 17 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
        }
    }
    for (int c = 0; c < 3; ++c)
        out[c] = gamma[(n000[c] * w0 + v1[c] * w1 + v2[c] * w2 + n111[c] * w3) / kLutNodeStep];
}

void InterpolateLine(std::uint8_t* rgb, std::uint32_t width, const std::uint8_t* lut, const std::uint8_t* gamma)
{
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    bool known = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    std::uint8_t res[3] = {0, 0, 0};
    for (std::uint32_t x = 0; x < width; ++x) {
        if (r[x] == 255 && g[x] == 255 && b[x] == 255)
            continue; // white passes unchanged, without GAMMA
        if (!known || r[x] != inR || g[x] != inG || b[x] != inB) {
            known = true;
            inR = r[x];
            inG = g[x];
            inB = b[x];
            InterpolatePixel(lut, gamma, inR, inG, inB, res);
        }
        r[x] = res[0];
        g[x] = res[1];
        b[x] = res[2];
    }
}

void LookUpNodesLine(std::uint8_t* rgb, std::uint32_t width, const std::uint8_t* lut, const std::uint8_t* gamma)
{
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    bool known = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    std::uint8_t res[3] = {0, 0, 0};
    for (std::uint32_t x = 0; x < width; ++x) {
        if (r[x] == 255 && g[x] == 255 && b[x] == 255)
            continue;
        if (!known || r[x] != inR || g[x] != inG || b[x] != inB) {
            known = true;
            inR = r[x];
            inG = g[x];
            inB = b[x];
            const std::uint8_t* node =
                lut + (inR / kLutNodeStep) * kStepR + (inG / kLutNodeStep) * kStepG + (inB / kLutNodeStep) * kStepB;
            for (int c = 0; c < 3; ++c)
                res[c] = gamma[node[c]];
        }
        r[x] = res[0];
        g[x] = res[1];
        b[x] = res[2];
    }
}

} // namespace ktr::cc
