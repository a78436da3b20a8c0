// Generates the colour engine's tables into one C++ source file
// (cc/tables/colour_tables.cpp). The method is described in
// cc/tables/README.md; in short:
//   GAMMA   round(255 * (i / 255)^gamma)
//   DITHER  the 8 x 8 base matrix tiled 2 x 2 with an offset per quarter
//   TRC     monotone cubic (PCHIP) curves through the measured sample points
//   UCABG   the same kind of curves through the add-back and black points
//   LUT     a per-channel gray-axis curve plus corner corrections weighted
//           by the pixel's distance from the gray axis toward that corner
// Usage: cc_tablegen <output file>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// ---------------------------------------------------------------------------
// Monotone piecewise cubic Hermite interpolation (Fritsch-Carlson with the
// Fritsch-Butland weighted harmonic mean at inner knots, secant slopes at the
// ends). Between two knots the curve never leaves the range of their values,
// so it is monotone wherever the knots are, and it passes through every knot.

struct Knot {
    double x;
    double y;
};

class MonotoneCurve {
public:
    explicit MonotoneCurve(std::vector<Knot> knots) : k_(std::move(knots)), d_(k_.size()) {
        const std::size_t n = k_.size();
        std::vector<double> h(n - 1), delta(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            h[i] = k_[i + 1].x - k_[i].x;
            delta[i] = (k_[i + 1].y - k_[i].y) / h[i];
        }
        d_[0] = delta[0];
        d_[n - 1] = delta[n - 2];
        for (std::size_t i = 1; i + 1 < n; ++i) {
            if (delta[i - 1] * delta[i] <= 0.0) {
                d_[i] = 0.0;
            } else {
                const double w1 = 2.0 * h[i] + h[i - 1];
                const double w2 = h[i] + 2.0 * h[i - 1];
                d_[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i]);
            }
        }
    }

    double operator()(double x) const {
        std::size_t i = 0;
        while (i + 2 < k_.size() && x >= k_[i + 1].x) ++i;
        const double h = k_[i + 1].x - k_[i].x;
        const double s = (x - k_[i].x) / h;
        const double s2 = s * s;
        const double s3 = s2 * s;
        return (2 * s3 - 3 * s2 + 1) * k_[i].y + (s3 - 2 * s2 + s) * h * d_[i] + (-2 * s3 + 3 * s2) * k_[i + 1].y +
               (s3 - s2) * h * d_[i + 1];
    }

private:
    std::vector<Knot> k_;
    std::vector<double> d_;
};

Bytes Sample(const MonotoneCurve& curve) {
    Bytes out(256);
    for (int i = 0; i < 256; ++i) out[i] = ToByte(curve(i));
    return out;
}

// Knots at every integer of [from, to] on the identity, so that the curve
// is exactly the identity there and joins the rest smoothly.
void AppendIdentity(std::vector<Knot>& knots, int from, int to) {
    for (int i = from; i <= to; ++i) knots.push_back({double(i), double(i)});
}

// ---------------------------------------------------------------------------
// GAMMA 127, 128, 129

Bytes Gamma(double gamma) {
    Bytes out(256);
    for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint8_t>(std::lround(255.0 * std::pow(i / 255.0, gamma)));
    return out;
}

// ---------------------------------------------------------------------------
// DITHER 130

Bytes Dither() {
    static constexpr int kBase[8][8] = {
        {192, 144, 208, 80, 200, 152, 216, 88},   {64, 0, 160, 32, 72, 8, 168, 40},
        {240, 112, 224, 176, 248, 120, 232, 184}, {128, 48, 96, 16, 136, 56, 104, 24},
        {92, 220, 148, 196, 84, 212, 156, 204},   {12, 172, 36, 68, 4, 164, 44, 76},
        {188, 236, 116, 244, 180, 228, 124, 252}, {60, 108, 20, 132, 52, 100, 28, 140},
    };
    // Offsets of the quarters: top left, top right, bottom left, bottom right.
    static constexpr int kQuarter[2][2] = {{0, 3}, {2, 1}};
    Bytes out(4 * 256);
    for (int plane = 0; plane < 4; ++plane) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int m = kBase[y % 8][x % 8] + kQuarter[y / 8][x / 8];
                out[plane * 256 + y * 16 + x] = static_cast<std::uint8_t>(plane == 3 ? 255 - m : m);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// TRC: six curves, cyan, magenta, yellow, black, then two identities.

Bytes Identity() {
    Bytes out(256);
    for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint8_t>(i);
    return out;
}

Bytes ToneCurve(std::array<double, 5> at16_64_128_192_240) {
    const auto& v = at16_64_128_192_240;
    return Sample(
        MonotoneCurve({{0, 0}, {1, 1}, {16, v[0]}, {64, v[1]}, {128, v[2]}, {192, v[3]}, {240, v[4]}, {255, 255}}));
}

Bytes MediaTrc() {
    Bytes out;
    for (const Bytes& curve :
         {ToneCurve({11, 43, 88, 145, 206}), ToneCurve({13, 45, 90, 146, 218}), ToneCurve({12, 47, 95, 153, 212}),
          ToneCurve({12, 46, 94, 156, 217}), Identity(), Identity()})
        out.insert(out.end(), curve.begin(), curve.end());
    return out;
}

Bytes LinearTrc() {
    Bytes out;
    for (int c = 0; c < 6; ++c) {
        const Bytes id = Identity();
        out.insert(out.end(), id.begin(), id.end());
    }
    return out;
}

// ---------------------------------------------------------------------------
// UCABG: cyan, magenta, yellow add-back and black generation by gray g.

Bytes MediaUcabg() {
    // Add-back rises with the gray component, peaks in the dark tones where
    // black takes over, and is 0 again at full gray. The points at 127 fix
    // the mid-gray result of the simple rule.
    const MonotoneCurve cyan({{0, 0}, {64, 40}, {127, 85}, {128, 86}, {160, 100}, {192, 96}, {224, 72}, {255, 0}});
    const MonotoneCurve magenta({{0, 0}, {64, 25}, {127, 56}, {128, 56}, {160, 68}, {192, 67}, {224, 52}, {255, 0}});
    const MonotoneCurve yellow({{0, 0}, {64, 25}, {127, 54}, {128, 54}, {160, 65}, {192, 65}, {224, 47}, {255, 0}});
    const MonotoneCurve black({{0, 0}, {128, 0}, {129, 1}, {160, 19}, {192, 65}, {224, 147}, {255, 255}});
    Bytes out;
    for (const MonotoneCurve* c : {&cyan, &magenta, &yellow, &black}) {
        const Bytes s = Sample(*c);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

Bytes NeutralUcabg() {
    std::vector<Knot> addBack;
    AppendIdentity(addBack, 0, 129);
    addBack.insert(addBack.end(), {{160, 147}, {192, 135}, {224, 85}, {255, 0}});
    const Bytes add = Sample(MonotoneCurve(addBack));
    const Bytes black = Sample(MonotoneCurve({{0, 0}, {159, 0}, {160, 24}, {192, 92}, {224, 222}, {255, 255}}));
    Bytes out;
    for (int c = 0; c < 3; ++c) out.insert(out.end(), add.begin(), add.end());
    out.insert(out.end(), black.begin(), black.end());
    return out;
}

// ---------------------------------------------------------------------------
// LUT: 16 x 16 x 16 nodes of red, green, blue out.
//
// out_c(r, g, b) = T_c(in_c) + sum over corrected corners of
//                  correction_c * w_corner(r, g, b)
// T_c is a monotone curve through (0, 0), (136, gray_c), (255, 255): the
// gray axis of the stock. The corner weight is how far the pixel lies from
// the gray axis toward that primary corner, e.g. for green
// w = max(0, g - max(r, b)) / 255: 1 at the corner, 0 on the whole gray axis
// and on every face away from the corner, linear in between (the weights of
// tetrahedral interpolation of the cube's corners).

struct LutDesign {
    std::array<double, 3> gray136; // red, green, blue out at input (136, 136, 136)
    std::array<double, 3> atGreen; // correction added at the green corner
    std::array<double, 3> atBlue;  // correction added at the blue corner
};

Bytes Lut(const LutDesign& design) {
    std::vector<MonotoneCurve> tone;
    for (int c = 0; c < 3; ++c) tone.emplace_back(std::vector<Knot>{{0, 0}, {136, design.gray136[c]}, {255, 255}});
    Bytes out(16 * 16 * 16 * 3);
    for (int b = 0; b < 16; ++b) {
        for (int g = 0; g < 16; ++g) {
            for (int r = 0; r < 16; ++r) {
                const double in[3] = {17.0 * r, 17.0 * g, 17.0 * b};
                const double wGreen = std::max(0.0, in[1] - std::max(in[0], in[2])) / 255.0;
                const double wBlue = std::max(0.0, in[2] - std::max(in[0], in[1])) / 255.0;
                for (int c = 0; c < 3; ++c) {
                    const double v = tone[c](in[c]) + design.atGreen[c] * wGreen + design.atBlue[c] * wBlue;
                    out[3 * (256 * b + 16 * g + r) + c] = ToByte(v);
                }
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Output

struct Array {
    std::string name;
    Bytes data;
};

struct Entry {
    const char* type;
    int number;
    const char* array;
};

std::string Render(const std::vector<Array>& arrays, const std::vector<Entry>& entries) {
    std::ostringstream s;
    s << "// Generated by cc/tablegen/tablegen.cpp; do not edit. Regenerate with the\n"
         "// cc_regenerate_tables build target (method: cc/tables/README.md).\n"
         "#include \"cc/tables.h\"\n\n"
         "namespace ktr::cc::tabledata {\n\nnamespace {\n";
    for (const Array& a : arrays) {
        s << "\nconst std::uint8_t " << a.name << "[" << a.data.size() << "] = {\n";
        for (std::size_t i = 0; i < a.data.size(); ++i) {
            if (i % 16 == 0) s << "   ";
            char buf[8];
            std::snprintf(buf, sizeof buf, " %3u,", unsigned(a.data[i]));
            s << buf;
            if (i % 16 == 15 || i + 1 == a.data.size()) s << "\n";
        }
        s << "};\n";
    }
    s << "\n} // namespace\n\nconst TableResource kDirectory[] = {\n";
    for (const Entry& e : entries)
        s << "    {TableType::" << e.type << ", " << e.number << ", " << e.array << ", sizeof " << e.array << "},\n";
    s << "};\n\nconst std::size_t kDirectoryCount = sizeof kDirectory / sizeof kDirectory[0];\n\n"
         "} // namespace ktr::cc::tabledata\n";
    return s.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cc_tablegen <output file>\n");
        return 2;
    }
    const LutDesign lut102{{172, 173, 172}, {25, 0, 0}, {0, 143, 0}};
    const LutDesign lut104{{178, 180, 174}, {0, 0, 0}, {0, 132, 0}};
    const std::vector<Array> arrays = {
        {"kGamma127", Gamma(1.4)}, {"kGamma128", Gamma(1.8)},   {"kGamma129", Gamma(2.2)},
        {"kLut102", Lut(lut102)},  {"kLut104", Lut(lut104)},    {"kTrc120", MediaTrc()},
        {"kTrc126", LinearTrc()},  {"kUcabg113", MediaUcabg()}, {"kUcabg119", NeutralUcabg()},
        {"kDither130", Dither()},
    };
    // Tables that hold the same data share one array.
    const std::vector<Entry> entries = {
        {"Gamma", 127, "kGamma127"}, {"Gamma", 128, "kGamma128"}, {"Gamma", 129, "kGamma129"},
        {"Lut", 102, "kLut102"},     {"Lut", 104, "kLut104"},     {"Lut", 106, "kLut102"},
        {"Lut", 108, "kLut102"},     {"Trc", 120, "kTrc120"},     {"Trc", 121, "kTrc120"},
        {"Trc", 122, "kTrc120"},     {"Trc", 123, "kTrc120"},     {"Trc", 126, "kTrc126"},
        {"Ucabg", 113, "kUcabg113"}, {"Ucabg", 114, "kUcabg113"}, {"Ucabg", 115, "kUcabg113"},
        {"Ucabg", 116, "kUcabg113"}, {"Ucabg", 119, "kUcabg119"}, {"Dither", 130, "kDither130"},
    };
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << Render(arrays, entries);
    out.close();
    if (!out) {
        std::fprintf(stderr, "cc_tablegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
