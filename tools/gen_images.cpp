// SPDX-License-Identifier: MIT
// Turns the ASCII-art pictures of the score view into constant images.
// Usage: gen_images OUTPUT.cpp data/images.txt
//
// The source holds "legend C N" lines (character C stands for colour index N)
// and pictures, each headed "image NAME WIDTH HEIGHT" and followed by HEIGHT
// rows of WIDTH characters. Every picture the program expects must be there
// once, with its expected size and only its allowed colours; anything else
// fails the build, so a mistyped row never reaches the screen.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator.h"

namespace {

using qx::gen::Appendf;
using qx::gen::SourceLines;

struct Expected {
  const char* name;
  int width;
  int height;
  std::set<int> colours;  // besides 0, the transparent background
};

const std::vector<Expected> kExpected = {
    {"NoteHeadImage", 8, 5, {2}},
    {"SharpImage", 8, 7, {2}},
    {"FlagImage", 3, 7, {2}},
    {"QuarterRestImage", 8, 27, {2}},
    {"EighthRestImage", 11, 17, {2}},
    {"SixteenthRestImage", 13, 25, {2}},
    {"HandLeftImage", 23, 11, {7, 4, 15}},
    {"HandRightImage", 24, 11, {7, 4, 15}},
    {"VoiceMarker1Image", 8, 9, {12, 1, 14}},
    {"VoiceMarker2Image", 8, 9, {12, 1, 14}},
    {"VoiceMarker3Image", 8, 9, {12, 1, 14}},
    {"VoiceMarker4Image", 8, 9, {12, 1, 14}},
    {"VoiceMarker5Image", 8, 9, {12, 1, 14}},
    {"TrebleClefImage", 20, 49, {5}},
    {"BassClefImage", 23, 33, {5}},
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;
  bool complete() const { return int(pixels.size()) == width * height; }
};

struct ImagesSource {
  std::map<char, int> legend;
  std::map<std::string, Image> images;
};

// The picture whose rows are being read, and the line of its header.
struct OpenImage {
  Image* image = nullptr;
  const Expected* expected = nullptr;
  int header_line = 0;
  bool reading_rows() const { return image != nullptr && !image->complete(); }
};

const Expected* FindExpected(const std::string& name) {
  for (const Expected& e : kExpected)
    if (name == e.name) return &e;
  return nullptr;
}

// "legend C N": character C stands for colour N.
void ReadLegend(std::istringstream& words, const SourceLines& source, ImagesSource& images) {
  std::string symbol;
  int colour = -1;
  if (!(words >> symbol >> colour) || symbol.size() != 1 || colour < 0 || colour > 15)
    source.fail("legend needs one character and a colour 0..15");
  if (!images.legend.emplace(symbol[0], colour).second) source.fail("character defined twice");
}

// "image NAME WIDTH HEIGHT": one of the expected pictures, at its size.
OpenImage ReadImageHeader(std::istringstream& words, const SourceLines& source,
                          ImagesSource& images) {
  std::string name;
  Image image;
  if (!(words >> name >> image.width >> image.height)) source.fail("image NAME WIDTH HEIGHT");
  const Expected* expected = FindExpected(name);
  if (expected == nullptr) source.fail("unknown image " + name);
  if (image.width != expected->width || image.height != expected->height)
    source.fail(name + " must be " + std::to_string(expected->width) + " x " +
                std::to_string(expected->height));
  if (images.images.count(name)) source.fail(name + " drawn twice");
  return {&images.images.emplace(name, image).first->second, expected, source.number()};
}

void ReadRow(const std::string& text, const SourceLines& source, const ImagesSource& images,
             OpenImage& open) {
  if (int(text.size()) != open.image->width)
    source.fail("row of " + std::to_string(text.size()) + " characters, expected " +
                std::to_string(open.image->width));
  for (char c : text) {
    const auto it = images.legend.find(c);
    if (it == images.legend.end())
      source.fail(std::string("character '") + c + "' not in the legend");
    if (it->second != 0 && !open.expected->colours.count(it->second))
      source.fail("colour " + std::to_string(it->second) + " not allowed in " +
                  open.expected->name);
    open.image->pixels.push_back(it->second);
  }
}

ImagesSource ReadImages(SourceLines& source) {
  ImagesSource images;
  OpenImage open;
  std::string text;
  while (source.next(text)) {
    if (open.reading_rows()) {
      ReadRow(text, source, images, open);
      continue;
    }
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    std::string keyword;
    words >> keyword;
    if (keyword == "legend")
      ReadLegend(words, source, images);
    else if (keyword == "image")
      open = ReadImageHeader(words, source, images);
    else
      source.fail("expected 'legend' or 'image', got '" + keyword + "'");
  }
  if (open.reading_rows()) qx::gen::Fail(open.header_line, "image ends early");
  for (const Expected& e : kExpected)
    if (!images.images.count(e.name)) source.fail(std::string("missing image ") + e.name);
  return images;
}

std::string BuildImagesSource(const ImagesSource& source) {
  std::string out;
  Appendf(out, "// Generated by gen_images from data/images.txt; do not edit.\n");
  Appendf(out, "#include \"screen/images.h\"\n\nnamespace qx {\nnamespace {\n");
  for (const Expected& e : kExpected) {
    const Image& image = source.images.at(e.name);
    Appendf(out, "constexpr uint8_t k%sPixels[%d] = {", e.name, image.width * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
      Appendf(out, "%s%d,", i % size_t(image.width) == 0 ? "\n    " : "", image.pixels[i]);
    Appendf(out, "\n};\n");
  }
  Appendf(out, "}  // namespace\n\n");
  for (const Expected& e : kExpected) {
    if (std::string(e.name).rfind("VoiceMarker", 0) == 0) continue;
    Appendf(out, "const ImageView %s{%d, %d, k%sPixels};\n", e.name, e.width, e.height, e.name);
  }
  Appendf(out, "const ImageView VoiceMarkerImages[6] = {\n    {0, 0, nullptr},\n");
  for (int v = 1; v <= 5; ++v) Appendf(out, "    {8, 9, kVoiceMarker%dImagePixels},\n", v);
  Appendf(out, "};\n\n}  // namespace qx\n");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return qx::gen::RunGenerator(
      argc, argv, "gen_images OUTPUT.cpp data/images.txt",
      [](SourceLines& source) { return BuildImagesSource(ReadImages(source)); });
}
