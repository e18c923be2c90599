// SPDX-License-Identifier: MIT
// Turns the ASCII-art pictures of the score view and the panels into
// constant images.
// Usage: gen_images OUTPUT.cpp data/images.txt
//
// The source holds "legend C N" lines (character C stands for colour index N)
// and pictures, each headed "image NAME WIDTH HEIGHT" and followed by HEIGHT
// rows of WIDTH characters. Every picture the program expects must be there
// once, with its expected size and only its allowed colours; anything else
// fails the build, so a mistyped row never reaches the screen.
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator.h"

namespace {

using qx::gen::Appendf;
using qx::gen::Legend;
using qx::gen::SourceLines;

// A table of pictures the program indexes: each picture names its place.
struct ImageArray {
  const char* name;
  int size;  // places without a picture are empty
};

const ImageArray kVoiceMarkers = {"VoiceMarkerImages", 6};  // [1..5]
const ImageArray kDurationGlyphs = {"DurationGlyphs", 5};   // sixteenth to whole
const ImageArray* const kArrays[] = {&kVoiceMarkers, &kDurationGlyphs};

struct Expected {
  const char* name;
  int width;
  int height;
  std::set<int> colours;              // besides 0, the transparent background
  const ImageArray* array = nullptr;  // given alone when none
  int index = 0;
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
    {"VoiceMarker1Image", 8, 9, {12, 1, 14}, &kVoiceMarkers, 1},
    {"VoiceMarker2Image", 8, 9, {12, 1, 14}, &kVoiceMarkers, 2},
    {"VoiceMarker3Image", 8, 9, {12, 1, 14}, &kVoiceMarkers, 3},
    {"VoiceMarker4Image", 8, 9, {12, 1, 14}, &kVoiceMarkers, 4},
    {"VoiceMarker5Image", 8, 9, {12, 1, 14}, &kVoiceMarkers, 5},
    {"TrebleClefImage", 20, 49, {5}},
    {"BassClefImage", 23, 33, {5}},
    {"SixteenthNoteImage", 9, 15, {2}, &kDurationGlyphs, 0},
    {"EighthNoteImage", 9, 15, {2}, &kDurationGlyphs, 1},
    {"QuarterNoteImage", 9, 15, {2}, &kDurationGlyphs, 2},
    {"HalfNoteImage", 9, 15, {2}, &kDurationGlyphs, 3},
    {"WholeNoteImage", 9, 15, {2}, &kDurationGlyphs, 4},
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;
  bool complete() const { return int(pixels.size()) == width * height; }
};

struct ImagesSource {
  Legend<int> legend;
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
  images.legend.read(words, source, "legend needs one character and a colour 0..15",
                     [](std::istringstream& colour_words) -> std::optional<int> {
                       int colour = -1;
                       if (!(colour_words >> colour) || colour < 0 || colour > 15) return {};
                       return colour;
                     });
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
  images.legend.read_row(text, source, open.image->width, [&](int colour) {
    if (colour != 0 && !open.expected->colours.count(colour))
      source.fail("colour " + std::to_string(colour) + " not allowed in " + open.expected->name);
    open.image->pixels.push_back(colour);
  });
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

// The table's pictures in their places, empty places between them.
void AppendImageArray(std::string& out, const ImageArray& array) {
  Appendf(out, "const ImageView %s[%d] = {\n", array.name, array.size);
  for (int i = 0; i < array.size; ++i) {
    const Expected* member = nullptr;
    for (const Expected& e : kExpected)
      if (e.array == &array && e.index == i) member = &e;
    if (member == nullptr)
      Appendf(out, "    {0, 0, nullptr},\n");
    else
      Appendf(out, "    {%d, %d, k%sPixels},\n", member->width, member->height, member->name);
  }
  Appendf(out, "};\n");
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
  for (const Expected& e : kExpected)
    if (e.array == nullptr)
      Appendf(out, "const ImageView %s{%d, %d, k%sPixels};\n", e.name, e.width, e.height, e.name);
  for (const ImageArray* array : kArrays) AppendImageArray(out, *array);
  Appendf(out, "\n}  // namespace qx\n");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return qx::gen::RunGenerator(
      argc, argv, "gen_images OUTPUT.cpp data/images.txt",
      [](SourceLines& source) { return BuildImagesSource(ReadImages(source)); });
}
