// The stub's ending when memory runs out, in a program of its own: the stub's allocation
// functions (app/entry/no_unwind.cpp) and allocations that go on until the address space is full,
// as a hostile archive of very many entries would make the stub's index grow.
#include <windows.h>

#include <vector>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<char*> held;
  for (;;) held.push_back(new char[size_t{256} << 20]);
}
