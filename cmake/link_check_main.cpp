// The program of a link check: it only has to link. A layer linked whole with nothing but the
// layers below it fails here when it calls a function of a layer above.
int main() {
  return 0;
}
