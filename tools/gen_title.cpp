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
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640;
constexpr int kH = 350;
constexpr double kPi = 3.14159265358979323846;

[[noreturn]] void Fail(int line, const std::string& why) {
  std::fprintf(stderr, "title.txt:%d: %s\n", line, why.c_str());
  std::exit(1);
}

struct Bitmap {
  std::vector<uint8_t> px = std::vector<uint8_t>(kW * kH, 0);
  void set(int x, int y, uint8_t v = 1) {
    if (x >= 0 && x < kW && y >= 0 && y < kH) px[y * kW + x] = v;
  }
  uint8_t get(int x, int y) const {
    return (x >= 0 && x < kW && y >= 0 && y < kH) ? px[y * kW + x] : 0;
  }
};

void Line(Bitmap& b, int x1, int y1, int x2, int y2, uint8_t v = 1) {
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    b.set(x1, y1, v);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

// A closed curve through many points, joined by lines.
template <typename F>
void Curve(Bitmap& b, int steps, F point) {
  int px = 0, py = 0;
  for (int i = 0; i <= steps; ++i) {
    double t = double(i) / steps;
    double x, y;
    point(t, x, y);
    int ix = int(std::lround(x)), iy = int(std::lround(y));
    if (i > 0) Line(b, px, py, ix, iy);
    px = ix, py = iy;
  }
}

struct Wave {
  double y0, amplitude, periods, phase;
  double at(double x) const {
    return y0 + amplitude * std::sin(2 * kPi * (periods * x / kW + phase / 360.0));
  }
};

// Filled shapes for the lettering mask.
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  double u = (x - cx) / rx, v = (y - cy) / ry;
  return u * u + v * v <= 1.0;
}

double DistanceToSegment(double px, double py, double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  double t = ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  double ex = x1 + t * dx - px, ey = y1 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

struct Run {
  int length;
};

// Codes a run length: a 0 byte per 255, then the rest (1..255).
void PutRun(std::vector<uint8_t>& out, int length) {
  if (length < 1) {
    std::fprintf(stderr, "internal: run of %d\n", length);
    std::exit(1);
  }
  while (length > 255) out.push_back(0), length -= 255;
  out.push_back(uint8_t(length));
}

// Returns the start position and appends the layer's runs (draw first,
// ending on a draw run).
int32_t EncodeLayer(const Bitmap& b, std::vector<uint8_t>& out) {
  int32_t start = -1;
  int32_t pos = 0;  // position after the last run
  for (int32_t i = 0; i < kW * kH;) {
    if (!b.px[i]) {
      ++i;
      continue;
    }
    if (start >= 0 && i == pos) {
      // A skip cannot be empty, so a stretch cannot start at the left edge
      // right below one that ended at the right edge; refuse rather than
      // drop a pixel unseen.
      std::fprintf(stderr, "title.txt: pixel (0, %d) follows a stretch ending at (639, %d)\n",
                   i / kW, i / kW - 1);
      std::exit(1);
    }
    int y = i / kW;
    int32_t j = i;
    while (j < kW * kH && b.px[j] && j / kW == y) ++j;  // draw runs stay on one row
    if (start < 0) {
      start = i;
    } else {
      PutRun(out, i - pos);  // skip
    }
    PutRun(out, j - i);  // draw
    pos = j;
    i = j;
  }
  if (start < 0) {
    std::fprintf(stderr, "empty layer\n");
    std::exit(1);
  }
  return start;
}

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

// One seed per 4-connected piece of `area`, in scan order of the pieces.
std::vector<std::pair<int, int>> Seeds(const Bitmap& area) {
  std::vector<std::pair<int, int>> seeds;
  std::vector<uint8_t> seen(kW * kH, 0);
  std::vector<int> stack;
  for (int i = 0; i < kW * kH; ++i) {
    if (!area.px[i] || seen[i]) continue;
    // the seed: the middle of the piece's first row, so it is easy to find
    int y = i / kW, x = i % kW, end = x;
    while (area.get(end + 1, y)) ++end;
    seeds.emplace_back((x + end) / 2, y);
    stack.push_back(i);
    seen[i] = 1;
    while (!stack.empty()) {
      int k = stack.back();
      stack.pop_back();
      int kx = k % kW, ky = k / kW;
      const int nx[4] = {kx - 1, kx + 1, kx, kx};
      const int ny[4] = {ky, ky, ky - 1, ky + 1};
      for (int n = 0; n < 4; ++n) {
        if (!area.get(nx[n], ny[n])) continue;
        int m = ny[n] * kW + nx[n];
        if (!seen[m]) seen[m] = 1, stack.push_back(m);
      }
    }
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_title OUTPUT.cpp title.txt\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) Fail(0, "cannot read the description");

  std::vector<std::pair<int, int>> polygon;
  struct LayerOut {
    int colour;
    Bitmap bits;
    bool lettering = false;
  };
  std::vector<LayerOut> layers;
  std::map<std::string, Wave> waves;
  Bitmap mask;  // the lettering's filled shapes

  std::string text;
  int line_no = 0;
  while (std::getline(in, text)) {
    ++line_no;
    auto hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream s(text);
    std::string op;
    if (!(s >> op)) continue;
    auto need = [&](auto&... values) {
      ((s >> values) && ...);
      if (!s) Fail(line_no, "missing values for " + op);
    };
    auto current = [&]() -> LayerOut& {
      if (layers.empty()) Fail(line_no, op + " outside a layer");
      return layers.back();
    };
    if (op == "burst") {
      // A star of `points` tips: vertices alternate between the outer and inner ellipse.
      double cx, cy, rxo, ryo, rxi, ryi, rotation;
      int points;
      need(cx, cy, rxo, ryo, rxi, ryi, points, rotation);
      for (int i = 0; i < 2 * points; ++i) {
        double a = (rotation + 180.0 * i / points) * kPi / 180.0;
        bool outer = i % 2 == 0;
        polygon.emplace_back(int(std::lround(cx + (outer ? rxo : rxi) * std::cos(a))),
                             int(std::lround(cy + (outer ? ryo : ryi) * std::sin(a))));
      }
    } else if (op == "layer") {
      int colour;
      need(colour);
      layers.push_back({colour, Bitmap{}});
    } else if (op == "rays") {
      double cx, cy, rx1, ry1, rx2, ry2, rotation;
      int count;
      need(cx, cy, rx1, ry1, rx2, ry2, count, rotation);
      for (int i = 0; i < count; ++i) {
        double a = (rotation + 360.0 * i / count) * kPi / 180.0;
        Line(current().bits, int(std::lround(cx + rx1 * std::cos(a))),
             int(std::lround(cy + ry1 * std::sin(a))), int(std::lround(cx + rx2 * std::cos(a))),
             int(std::lround(cy + ry2 * std::sin(a))));
      }
    } else if (op == "ellipse") {
      double cx, cy, rx, ry;
      need(cx, cy, rx, ry);
      Curve(current().bits, 720, [&](double t, double& x, double& y) {
        x = cx + rx * std::cos(2 * kPi * t);
        y = cy + ry * std::sin(2 * kPi * t);
      });
    } else if (op == "line") {
      int x1, y1, x2, y2;
      need(x1, y1, x2, y2);
      Line(current().bits, x1, y1, x2, y2);
    } else if (op == "wave") {
      std::string name;
      Wave w;
      need(name, w.y0, w.amplitude, w.periods, w.phase);
      waves[name] = w;
    } else if (op == "band" || op == "waveline" || op == "note" || op == "bar") {
      std::string name;
      need(name);
      if (!waves.count(name)) Fail(line_no, "unknown wave " + name);
      const Wave& w = waves[name];
      Bitmap& b = current().bits;
      if (op == "band") {  // filled between two offsets from the wave
        double top, bottom;
        int x1, x2;
        need(top, bottom, x1, x2);
        for (int x = x1; x <= x2; ++x)
          for (int y = int(std::lround(w.at(x) + top)); y <= int(std::lround(w.at(x) + bottom));
               ++y)
            b.set(x, y);
      } else if (op == "waveline") {  // a line following the wave
        double offset;
        int x1, x2;
        need(offset, x1, x2);
        Curve(b, x2 - x1, [&](double t, double& x, double& y) {
          x = x1 + t * (x2 - x1);
          y = w.at(x) + offset;
        });
      } else if (op == "bar") {  // a bar line across the staff at x
        int x;
        double top, bottom;
        need(x, top, bottom);
        Line(b, x, int(std::lround(w.at(x) + top)), x, int(std::lround(w.at(x) + bottom)));
      } else {  // a filled note head with its stem up, on the staff at x
        int x, stem;
        double offset;
        need(x, offset, stem);
        double cy = w.at(x) + offset;
        for (int y = int(cy) - 4; y <= int(cy) + 4; ++y)
          for (int xx = x - 6; xx <= x + 6; ++xx)
            if (InEllipse(xx, y, x, cy, 5.5, 3.6)) b.set(xx, y);
        int top = int(std::lround(cy)) - stem;
        Line(b, x + 5, int(std::lround(cy)) - 1, x + 5, top);
        Line(b, x + 6, int(std::lround(cy)) - 1, x + 6, top);
      }
    } else if (op == "add" || op == "cut") {
      // Lettering shapes: filled into (add) or removed from (cut) the mask.
      current().lettering = true;
      uint8_t v = op == "add" ? 1 : 0;
      std::string shape;
      need(shape);
      if (shape == "ring") {  // between two ellipses
        double cx, cy, rxo, ryo, rxi, ryi;
        need(cx, cy, rxo, ryo, rxi, ryi);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (InEllipse(x, y, cx, cy, rxo, ryo) && !InEllipse(x, y, cx, cy, rxi, ryi))
              mask.set(x, y, v);
      } else if (shape == "halfring") {  // the lower half of a ring
        double cx, cy, rxo, ryo, rxi, ryi;
        need(cx, cy, rxo, ryo, rxi, ryi);
        for (int y = int(cy); y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (InEllipse(x, y, cx, cy, rxo, ryo) && !InEllipse(x, y, cx, cy, rxi, ryi))
              mask.set(x, y, v);
      } else if (shape == "rect") {
        int x1, y1, x2, y2;
        need(x1, y1, x2, y2);
        for (int y = y1; y <= y2; ++y)
          for (int x = x1; x <= x2; ++x) mask.set(x, y, v);
      } else if (shape == "stroke") {  // a thick straight stroke
        double x1, y1, x2, y2, width;
        need(x1, y1, x2, y2, width);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (DistanceToSegment(x, y, x1, y1, x2, y2) <= width / 2) mask.set(x, y, v);
      } else {
        Fail(line_no, "unknown shape " + shape);
      }
    } else {
      Fail(line_no, "unknown operation " + op);
    }
  }

  if (polygon.size() != 34) Fail(line_no, "the burst must have 34 vertices");
  if (layers.size() != 4) Fail(line_no, "the picture needs exactly four layers");

  std::vector<std::pair<int, int>> seeds;
  for (auto& layer : layers) {
    if (!layer.lettering) continue;
    Bitmap outline = Outline(mask);
    Bitmap inside;
    for (int i = 0; i < kW * kH; ++i) inside.px[i] = mask.px[i] && !outline.px[i];
    seeds = Seeds(inside);
    // Every closed piece of lettering must have exactly one fillable inside.
    if (Seeds(mask).size() != seeds.size())
      Fail(line_no, "a letter piece is too thin to be filled");
    for (int i = 0; i < kW * kH; ++i)
      if (outline.px[i]) layer.bits.px[i] = 1;
  }
  if (seeds.size() != 14)
    Fail(line_no, "the lettering must have 14 closed pieces, has " + std::to_string(seeds.size()));

  std::vector<uint8_t> stream;
  int32_t starts[4], firsts[4], counts[4];
  for (int l = 0; l < 4; ++l) {
    firsts[l] = int32_t(stream.size());
    starts[l] = EncodeLayer(layers[l].bits, stream);
    counts[l] = int32_t(stream.size()) - firsts[l];
    if (l > 0 && stream[firsts[l]] == 0) Fail(line_no, "a layer must begin with a short run");
  }
  stream.push_back(1);  // read by the last layer as its closing skip
  if (stream.size() >= 12 * 1024)
    Fail(line_no, "stream too large: " + std::to_string(stream.size()));

  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// Generated by gen_title from data/title.txt. Do not edit.\n");
  std::fprintf(out, "#include \"screen/title_data.h\"\n\nnamespace qx {\n\n");
  std::fprintf(out, "const Point TitlePolygon[kTitlePolygonVertices] = {\n");
  for (auto& [x, y] : polygon) std::fprintf(out, "    {%d, %d},\n", x, y);
  std::fprintf(out, "};\n\nconst int32_t TitleStreamLength = %zu;\n", stream.size());
  std::fprintf(out, "const uint8_t TitleStream[%zu] = {", stream.size());
  for (size_t i = 0; i < stream.size(); ++i)
    std::fprintf(out, "%s%d,", i % 20 == 0 ? "\n    " : " ", stream[i]);
  std::fprintf(out, "\n};\n\nconst int32_t TitleLayerStart[kTitleLayers] = {%d, %d, %d, %d};\n",
               starts[0], starts[1], starts[2], starts[3]);
  std::fprintf(out, "const TitleLayer TitleLayers[kTitleLayers] = {\n");
  for (int l = 0; l < 4; ++l)
    std::fprintf(out, "    {%d, %d, %d},\n", firsts[l], layers[l].colour, counts[l]);
  std::fprintf(out, "};\n\nconst Point TitleSeeds[kTitleSeeds] = {\n");
  for (auto& [x, y] : seeds) std::fprintf(out, "    {%d, %d},\n", x, y);
  std::fprintf(out, "};\n\n}  // namespace qx\n");
  std::fclose(out);
  std::fprintf(stderr, "title: %zu stream bytes, layers %d/%d/%d/%d\n", stream.size(), counts[0],
               counts[1], counts[2], counts[3]);
  return 0;
}
