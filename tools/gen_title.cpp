// SPDX-License-Identifier: MIT
// Builds the title picture's data from its readable description.
// Usage: gen_title OUTPUT.cpp data/title.txt
//
// The description draws a burst polygon and four one-colour layers of line art
// into bitmaps; each layer is then coded as alternating draw and skip runs
// along the screen rows. The lettering is described as filled shapes; its
// layer is their outline, and one flood-fill seed is found inside each closed
// piece so the program can fill the letters.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "screen/title_data.h"
#include "tools/generator.h"

namespace {

using qx::gen::Appendf;
using qx::gen::Fail;
using qx::gen::SourceLines;

constexpr int kW = qx::kScreenWidth;
constexpr int kH = qx::kScreenHeight;
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxStream = 12 * 1024;  // the picture's budget of constant data

// ---- the description, as read ------------------------------------------------------------

struct Wave {
  double y0, amplitude, periods, phase;
  double at(double x) const {
    return y0 + amplitude * std::sin(2 * kPi * (periods * x / kW + phase / 360.0));
  }
};

// The polygon's burst, the layers' line art, the lettering's filled shapes.
enum class Op {
  Burst,
  Rays,
  Ellipse,
  Line,
  Band,
  WaveLine,
  Bar,
  Note,
  Ring,
  HalfRing,
  Rect,
  Stroke
};

// How a statement is written: its values, 'n' a number, 'i' a whole number,
// after the name of a wave when it is drawn along one.
struct Syntax {
  const char* name;
  Op op;
  bool on_wave;
  const char* values;
};

// cx cy outer rx ry, inner rx ry, tips, rotation
constexpr Syntax kBurst = {"burst", Op::Burst, false, "nnnnnnin"};
constexpr Syntax kArt[] = {
    {"rays", Op::Rays, false, "nnnnnnin"},    // cx cy from rx ry, to rx ry, rays, rotation
    {"ellipse", Op::Ellipse, false, "nnnn"},  // cx cy rx ry
    {"line", Op::Line, false, "iiii"},        // x1 y1 x2 y2
    {"band", Op::Band, true, "nnii"},         // from, to (offsets from the wave), x from, x to
    {"waveline", Op::WaveLine, true, "nii"},  // offset, x from, x to
    {"bar", Op::Bar, true, "inn"},            // x, from, to
    {"note", Op::Note, true, "ini"},          // x, offset, stem
};

constexpr Syntax kLettering[] = {
    {"ring", Op::Ring, false, "nnnnnn"},          // cx cy outer rx ry, inner rx ry
    {"halfring", Op::HalfRing, false, "nnnnnn"},  // the lower half of a ring
    {"rect", Op::Rect, false, "iiii"},            // x1 y1 x2 y2
    {"stroke", Op::Stroke, false, "nnnnn"},       // x1 y1 x2 y2 width
};

struct Shape {
  int line;
  Op op;
  Wave wave;         // for the shapes drawn along a wave
  double v[8];       // the values, in the order of their syntax
  bool cut = false;  // lettering: removed from the letters rather than added
};

struct LayerSource {
  int line;
  uint8_t colour;
  std::vector<Shape> art;
  std::vector<Shape> lettering;  // filled shapes; the layer draws their outline
};

struct TitleSource {
  std::vector<Shape> bursts;
  std::vector<LayerSource> layers;
  int last_line = 0;
};

// ---- reading ------------------------------------------------------------------------------

template <size_t N>
const Syntax* FindSyntax(const std::string& name, const Syntax (&table)[N]) {
  for (const Syntax& s : table)
    if (name == s.name) return &s;
  return nullptr;
}

double ReadValue(std::istringstream& words, char kind, const std::string& name,
                 const SourceLines& source) {
  double value = 0;
  if (!(words >> value)) source.fail("missing values for " + name);
  if (kind == 'i' && value != std::floor(value)) source.fail("a whole number expected in " + name);
  return value;
}

Shape ReadShape(std::istringstream& words, const Syntax& syntax,
                const std::map<std::string, Wave>& waves, const SourceLines& source) {
  Shape shape{source.number(), syntax.op, {}, {}};
  if (syntax.on_wave) {
    std::string name;
    if (!(words >> name)) source.fail(std::string("missing values for ") + syntax.name);
    const auto wave = waves.find(name);
    if (wave == waves.end()) source.fail("unknown wave " + name);
    shape.wave = wave->second;
  }
  for (size_t i = 0; syntax.values[i] != '\0'; ++i)
    shape.v[i] = ReadValue(words, syntax.values[i], syntax.name, source);
  std::string rest;
  if (words >> rest) source.fail(std::string("too many values for ") + syntax.name);
  return shape;
}

// "wave NAME Y AMPLITUDE PERIODS PHASE": a sine along the screen for later shapes.
void ReadWave(std::istringstream& words, std::map<std::string, Wave>& waves,
              const SourceLines& source) {
  std::string name, rest;
  Wave wave;
  if (!(words >> name >> wave.y0 >> wave.amplitude >> wave.periods >> wave.phase))
    source.fail("missing values for wave");
  if (words >> rest) source.fail("too many values for wave");
  waves[name] = wave;
}

void ReadLayer(std::istringstream& words, TitleSource& title, const SourceLines& source) {
  if (title.layers.size() == size_t(qx::kTitleLayers)) source.fail("more than four layers");
  int colour = -1;
  std::string rest;
  if (!(words >> colour) || words >> rest || colour < 0 || colour > 15)
    source.fail("layer needs one colour 0..15");
  title.layers.push_back({source.number(), uint8_t(colour), {}, {}});
}

// The layer that the shapes from here on belong to.
LayerSource& CurrentLayer(TitleSource& title, const std::string& op, const SourceLines& source) {
  if (title.layers.empty()) source.fail(op + " outside a layer");
  return title.layers.back();
}

// "add SHAPE ..." or "cut SHAPE ...": the lettering, in one layer only.
void ReadLettering(std::istringstream& words, bool cut, LayerSource& layer,
                   const TitleSource& title, const SourceLines& source) {
  for (const LayerSource& other : title.layers)
    if (&other != &layer && !other.lettering.empty()) source.fail("lettering in a second layer");
  std::string name;
  if (!(words >> name)) source.fail(std::string("missing values for ") + (cut ? "cut" : "add"));
  const Syntax* syntax = FindSyntax(name, kLettering);
  if (syntax == nullptr) source.fail("unknown shape " + name);
  layer.lettering.push_back(ReadShape(words, *syntax, {}, source));
  layer.lettering.back().cut = cut;
}

TitleSource ReadTitle(SourceLines& source) {
  TitleSource title;
  std::map<std::string, Wave> waves;
  std::string text;
  while (source.next(text)) {
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string op;
    if (!(words >> op)) continue;
    if (op == "layer") {
      ReadLayer(words, title, source);
    } else if (op == "wave") {
      ReadWave(words, waves, source);
    } else if (op == kBurst.name) {
      title.bursts.push_back(ReadShape(words, kBurst, waves, source));
    } else if (op == "add" || op == "cut") {
      ReadLettering(words, op == "cut", CurrentLayer(title, op, source), title, source);
    } else if (const Syntax* art = FindSyntax(op, kArt)) {
      CurrentLayer(title, op, source).art.push_back(ReadShape(words, *art, waves, source));
    } else {
      source.fail("unknown operation " + op);
    }
  }
  if (title.layers.size() != size_t(qx::kTitleLayers))
    source.fail("the picture needs exactly four layers");
  title.last_line = source.number();
  return title;
}

// ---- drawing ------------------------------------------------------------------------------

struct Bitmap {
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kW * kH), 0);
  static bool inside(int x, int y) { return x >= 0 && x < kW && y >= 0 && y < kH; }
  void set(int x, int y, uint8_t v = 1) {
    if (inside(x, y)) px[size_t(y * kW + x)] = v;
  }
  uint8_t get(int x, int y) const { return inside(x, y) ? px[size_t(y * kW + x)] : 0; }
  uint8_t at(int i) const { return px[size_t(i)]; }
};

int Round(double v) { return int(std::lround(v)); }

void Line(Bitmap& b, int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    b.set(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

// A curve through many points, joined by lines.
template <typename F>
void Curve(Bitmap& b, int steps, F point) {
  int px = 0, py = 0;
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    double x, y;
    point(t, x, y);
    const int ix = Round(x), iy = Round(y);
    if (i > 0) Line(b, px, py, ix, iy);
    px = ix, py = iy;
  }
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double u = (x - cx) / rx, v = (y - cy) / ry;
  return u * u + v * v <= 1.0;
}

double DistanceToSegment(double px, double py, double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  double t = ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = x1 + t * dx - px, ey = y1 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// A star of tips: vertices alternate between the outer and inner ellipse.
void AddBurst(std::vector<qx::Point>& polygon, const double* v) {
  const double cx = v[0], cy = v[1], rxo = v[2], ryo = v[3], rxi = v[4], ryi = v[5];
  const int points = int(v[6]);
  const double rotation = v[7];
  for (int i = 0; i < 2 * points; ++i) {
    const double a = (rotation + 180.0 * i / points) * kPi / 180.0;
    const bool outer = i % 2 == 0;
    polygon.push_back({int16_t(Round(cx + (outer ? rxo : rxi) * std::cos(a))),
                       int16_t(Round(cy + (outer ? ryo : ryi) * std::sin(a)))});
  }
}

void DrawRays(Bitmap& b, const double* v) {
  const double cx = v[0], cy = v[1], rx1 = v[2], ry1 = v[3], rx2 = v[4], ry2 = v[5];
  const int count = int(v[6]);
  const double rotation = v[7];
  for (int i = 0; i < count; ++i) {
    const double a = (rotation + 360.0 * i / count) * kPi / 180.0;
    Line(b, Round(cx + rx1 * std::cos(a)), Round(cy + ry1 * std::sin(a)),
         Round(cx + rx2 * std::cos(a)), Round(cy + ry2 * std::sin(a)));
  }
}

void DrawEllipse(Bitmap& b, const double* v) {
  const double cx = v[0], cy = v[1], rx = v[2], ry = v[3];
  Curve(b, 720, [&](double t, double& x, double& y) {
    x = cx + rx * std::cos(2 * kPi * t);
    y = cy + ry * std::sin(2 * kPi * t);
  });
}

// Filled between two offsets from the wave.
void DrawBand(Bitmap& b, const Wave& w, const double* v) {
  const double top = v[0], bottom = v[1];
  for (int x = int(v[2]); x <= int(v[3]); ++x)
    for (int y = Round(w.at(x) + top); y <= Round(w.at(x) + bottom); ++y) b.set(x, y);
}

// A line following the wave.
void DrawWaveLine(Bitmap& b, const Wave& w, const double* v) {
  const double offset = v[0];
  const int x1 = int(v[1]), x2 = int(v[2]);
  Curve(b, x2 - x1, [&](double t, double& x, double& y) {
    x = x1 + t * (x2 - x1);
    y = w.at(x) + offset;
  });
}

// A bar line across the staff at x.
void DrawBar(Bitmap& b, const Wave& w, const double* v) {
  const int x = int(v[0]);
  Line(b, x, Round(w.at(x) + v[1]), x, Round(w.at(x) + v[2]));
}

// A filled note head with its stem up, on the staff at x.
void DrawNote(Bitmap& b, const Wave& w, const double* v) {
  const int x = int(v[0]), stem = int(v[2]);
  const double cy = w.at(x) + v[1];
  for (int y = int(cy) - 4; y <= int(cy) + 4; ++y)
    for (int xx = x - 6; xx <= x + 6; ++xx)
      if (InEllipse(xx, y, x, cy, 5.5, 3.6)) b.set(xx, y);
  const int top = Round(cy) - stem;
  Line(b, x + 5, Round(cy) - 1, x + 5, top);
  Line(b, x + 6, Round(cy) - 1, x + 6, top);
}

void DrawArt(Bitmap& b, const Shape& s) {
  switch (s.op) {
    case Op::Rays:
      return DrawRays(b, s.v);
    case Op::Ellipse:
      return DrawEllipse(b, s.v);
    case Op::Line:
      return Line(b, int(s.v[0]), int(s.v[1]), int(s.v[2]), int(s.v[3]));
    case Op::Band:
      return DrawBand(b, s.wave, s.v);
    case Op::WaveLine:
      return DrawWaveLine(b, s.wave, s.v);
    case Op::Bar:
      return DrawBar(b, s.wave, s.v);
    case Op::Note:
      return DrawNote(b, s.wave, s.v);
    default:
      return;
  }
}

// Whether a lettering shape covers the pixel.
bool Covers(const Shape& s, int x, int y) {
  const double* v = s.v;
  switch (s.op) {
    case Op::HalfRing:
      if (y < int(v[1])) return false;
      [[fallthrough]];
    case Op::Ring:
      return InEllipse(x, y, v[0], v[1], v[2], v[3]) && !InEllipse(x, y, v[0], v[1], v[4], v[5]);
    case Op::Rect:
      return x >= int(v[0]) && x <= int(v[2]) && y >= int(v[1]) && y <= int(v[3]);
    case Op::Stroke:
      return DistanceToSegment(x, y, v[0], v[1], v[2], v[3]) <= v[4] / 2;
    default:
      return false;
  }
}

// The lettering's filled shapes, and for each of its pixels the line that added it.
struct Letters {
  Bitmap mask;
  std::vector<int> added_by = std::vector<int>(size_t(kW * kH), 0);
};

Letters DrawLetters(const std::vector<Shape>& shapes) {
  Letters letters;
  for (const Shape& s : shapes)
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (Covers(s, x, y)) {
          letters.mask.set(x, y, s.cut ? 0 : 1);
          if (!s.cut) letters.added_by[size_t(y * kW + x)] = s.line;
        }
  return letters;
}

// ---- building -----------------------------------------------------------------------------

// Outline of a mask: mask pixels with a 4-neighbour outside it.
Bitmap Outline(const Bitmap& mask) {
  Bitmap o;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (mask.get(x, y) && (!mask.get(x - 1, y) || !mask.get(x + 1, y) || !mask.get(x, y - 1) ||
                             !mask.get(x, y + 1)))
        o.set(x, y);
  return o;
}

// The 4-connected pieces of `area`: each pixel's piece number (from 1, 0
// outside), and each piece's first pixel in scan order.
struct Pieces {
  std::vector<int> of = std::vector<int>(size_t(kW * kH), 0);
  std::vector<int> first;
};

Pieces FindPieces(const Bitmap& area) {
  Pieces pieces;
  std::vector<int> stack;
  for (int i = 0; i < kW * kH; ++i) {
    if (!area.at(i) || pieces.of[size_t(i)]) continue;
    pieces.first.push_back(i);
    const int number = int(pieces.first.size());
    pieces.of[size_t(i)] = number;
    stack.push_back(i);
    while (!stack.empty()) {
      const int k = stack.back();
      stack.pop_back();
      const int kx = k % kW, ky = k / kW;
      const int nx[4] = {kx - 1, kx + 1, kx, kx};
      const int ny[4] = {ky, ky, ky - 1, ky + 1};
      for (int n = 0; n < 4; ++n) {
        if (!area.get(nx[n], ny[n])) continue;
        const size_t m = size_t(ny[n] * kW + nx[n]);
        if (!pieces.of[m]) pieces.of[m] = number, stack.push_back(int(m));
      }
    }
  }
  return pieces;
}

// One seed a piece: the middle of the piece's first row, so it is easy to find.
std::vector<qx::Point> Seeds(const Bitmap& area, const Pieces& pieces) {
  std::vector<qx::Point> seeds;
  for (int i : pieces.first) {
    const int y = i / kW, x = i % kW;
    int end = x;
    while (area.get(end + 1, y)) ++end;
    seeds.push_back({int16_t((x + end) / 2), int16_t(y)});
  }
  return seeds;
}

// Every closed piece of the letters must have exactly one inside to fill;
// a fault is reported at the line that drew the piece.
void CheckPieces(const Letters& letters, const Pieces& insides) {
  const Pieces pieces = FindPieces(letters.mask);
  std::vector<int> count(pieces.first.size() + 1, 0);
  for (int i : insides.first) ++count[size_t(pieces.of[size_t(i)])];
  for (size_t p = 1; p < count.size(); ++p) {
    const int line = letters.added_by[size_t(pieces.first[p - 1])];
    if (count[p] == 0) Fail(line, "a letter piece is too thin to be filled");
    if (count[p] > 1) Fail(line, "a letter piece is pinched into separate insides");
  }
}

// Adds the letters' outline to the layer; returns the flood-fill seeds.
std::vector<qx::Point> AddLettering(Bitmap& bits, const LayerSource& layer) {
  const Letters letters = DrawLetters(layer.lettering);
  const Bitmap outline = Outline(letters.mask);
  Bitmap inside;
  for (size_t i = 0; i < inside.px.size(); ++i) inside.px[i] = letters.mask.px[i] && !outline.px[i];
  const Pieces insides = FindPieces(inside);
  CheckPieces(letters, insides);
  for (size_t i = 0; i < bits.px.size(); ++i)
    if (outline.px[i]) bits.px[i] = 1;
  return Seeds(inside, insides);
}

// Codes a run length: a 0 byte per 255, then the rest (1..255).
void PutRun(std::vector<uint8_t>& out, int length) {
  while (length > 255) out.push_back(0), length -= 255;
  out.push_back(uint8_t(length));
}

// Returns the start position and appends the layer's runs (draw first,
// ending on a draw run).
int32_t EncodeLayer(const Bitmap& b, int line, std::vector<uint8_t>& out) {
  int32_t start = -1;
  int32_t pos = 0;  // position after the last run
  for (int32_t i = 0; i < kW * kH;) {
    if (!b.at(i)) {
      ++i;
      continue;
    }
    if (start >= 0 && i == pos) {
      // A skip cannot be empty, so a stretch cannot start at the left edge
      // right below one that ended at the right edge; refuse rather than
      // drop a pixel unseen.
      Fail(line, "pixel (0, " + std::to_string(i / kW) + ") follows a stretch ending at (639, " +
                     std::to_string(i / kW - 1) + ")");
    }
    const int y = i / kW;
    int32_t j = i;
    while (j < kW * kH && b.at(j) && j / kW == y) ++j;  // draw runs stay on one row
    if (start < 0) {
      start = i;
    } else {
      PutRun(out, i - pos);  // skip
    }
    PutRun(out, j - i);  // draw
    pos = j;
    i = j;
  }
  if (start < 0) Fail(line, "empty layer");
  return start;
}

struct TitleData {
  std::vector<qx::Point> polygon;
  std::vector<uint8_t> stream;
  qx::TitleLayer layers[qx::kTitleLayers];
  int32_t starts[qx::kTitleLayers];
  std::vector<qx::Point> seeds;
};

std::vector<qx::Point> BuildPolygon(const TitleSource& title) {
  std::vector<qx::Point> polygon;
  for (const Shape& burst : title.bursts) AddBurst(polygon, burst.v);
  if (polygon.size() != size_t(qx::kTitlePolygonVertices))
    Fail(title.bursts.empty() ? title.last_line : title.bursts.back().line,
         "the burst must have 34 vertices");
  return polygon;
}

TitleData BuildTitle(const TitleSource& title) {
  TitleData data;
  data.polygon = BuildPolygon(title);
  int lettering_line = title.last_line;
  for (size_t l = 0; l < title.layers.size(); ++l) {
    const LayerSource& layer = title.layers[l];
    Bitmap bits;
    for (const Shape& shape : layer.art) DrawArt(bits, shape);
    if (!layer.lettering.empty()) {
      data.seeds = AddLettering(bits, layer);
      lettering_line = layer.line;
    }
    const int32_t first = int32_t(data.stream.size());
    data.starts[l] = EncodeLayer(bits, layer.line, data.stream);
    data.layers[l] = {first, layer.colour, int32_t(data.stream.size()) - first};
    if (l > 0 && data.stream[size_t(first)] == 0)
      Fail(layer.line, "a layer must begin with a short run");
  }
  if (data.seeds.size() != size_t(qx::kTitleSeeds))
    Fail(lettering_line,
         "the lettering must have 14 closed pieces, has " + std::to_string(data.seeds.size()));
  data.stream.push_back(1);  // read by the last layer as its closing skip
  if (data.stream.size() >= kMaxStream)
    Fail(title.last_line, "stream too large: " + std::to_string(data.stream.size()));
  return data;
}

// ---- the output ---------------------------------------------------------------------------

std::string FormatTitle(const TitleData& data) {
  std::string out;
  Appendf(out, "// Generated by gen_title from data/title.txt. Do not edit.\n");
  Appendf(out, "#include \"screen/title_data.h\"\n\nnamespace qx {\n\n");
  Appendf(out, "const Point TitlePolygon[kTitlePolygonVertices] = {\n");
  for (const qx::Point& p : data.polygon) Appendf(out, "    {%d, %d},\n", p.x, p.y);
  Appendf(out, "};\n\nconst int32_t TitleStreamLength = %zu;\n", data.stream.size());
  Appendf(out, "const uint8_t TitleStream[%zu] = {", data.stream.size());
  for (size_t i = 0; i < data.stream.size(); ++i)
    Appendf(out, "%s%d,", i % 20 == 0 ? "\n    " : " ", data.stream[i]);
  Appendf(out, "\n};\n\nconst int32_t TitleLayerStart[kTitleLayers] = {%d, %d, %d, %d};\n",
          data.starts[0], data.starts[1], data.starts[2], data.starts[3]);
  Appendf(out, "const TitleLayer TitleLayers[kTitleLayers] = {\n");
  for (const qx::TitleLayer& layer : data.layers)
    Appendf(out, "    {%d, %d, %d},\n", layer.first, layer.colour, layer.count);
  Appendf(out, "};\n\nconst Point TitleSeeds[kTitleSeeds] = {\n");
  for (const qx::Point& p : data.seeds) Appendf(out, "    {%d, %d},\n", p.x, p.y);
  Appendf(out, "};\n\n}  // namespace qx\n");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return qx::gen::RunGenerator(
      argc, argv, "gen_title OUTPUT.cpp data/title.txt", [](SourceLines& source) {
        const TitleData data = BuildTitle(ReadTitle(source));
        std::printf("title: %zu stream bytes, layers %d/%d/%d/%d\n", data.stream.size(),
                    data.layers[0].count, data.layers[1].count, data.layers[2].count,
                    data.layers[3].count);
        return FormatTitle(data);
      });
}
