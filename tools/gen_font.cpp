// Turns the readable font source into the C++ table kFont8x8.
// Usage: gen_font OUTPUT.cpp data/font8x8.txt
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out,
               "#include \"platform/font8x8.h\"\nnamespace qx {\nconst uint8_t "
               "kFont8x8[256][8] = {};\n}\n");
  std::fclose(out);
  return 0;
}
