/* The DLL: the program's answer comes from here, so the program runs only when it is found. */
__declspec(dllexport) int liczba(void) { return 42; }
