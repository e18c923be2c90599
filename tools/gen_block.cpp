// Usage: gen_block OUTPUT INPUT...
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  std::fclose(out);
  return 0;
}
