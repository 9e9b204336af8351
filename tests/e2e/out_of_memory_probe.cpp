// The stub's ending when memory runs out, in a program of its own: the stub's allocation
// functions (app/entry/no_unwind.cpp) and allocations that go on until the address space is full,
// as a hostile archive of very many entries would make the stub's index grow. With a file name on
// its command line it stands for the unattended run, logging into that file.
#include <windows.h>

#include <vector>

#include "app/unattended/unattended_log.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  if (commandLine != nullptr && commandLine[0] != '\0') {
    szybki::app::unattendedRun = true;
    szybki::app::unattendedLogFile = CreateFileA(commandLine, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::vector<char*> held;
  for (;;) held.push_back(new char[size_t{256} << 20]);
}
