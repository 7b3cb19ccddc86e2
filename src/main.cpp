// STUB: placeholder until the Linux devices are built.
#include <cstdio>

int main() {
  std::fputs("vela: pas encore de terminal\n", stderr);
  return 2;
}
