// A program that does link the C++ unwinder: the unwinder check must refuse it (its self-test).
int main(int argc, char**) {
  try {
    if (argc > 0) throw argc;
  } catch (int n) {
    return n;
  }
  return 0;
}
