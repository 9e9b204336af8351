/* The program: ends with the DLL's number. */
__declspec(dllimport) int liczba(void);

int main(void) { return liczba(); }
