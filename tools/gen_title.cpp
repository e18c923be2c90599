// Usage: gen_title OUTPUT.cpp INPUT...
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// generated\n");
  std::fclose(out);
  return 0;
}
