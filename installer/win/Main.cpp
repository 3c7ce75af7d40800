// Temporary entry point of the engine: lets the build and the Wine harness
// run an engine before the real start-up code exists. It shows one message
// box and ends with exit code 1, as every installer run does.
#include "core/win/WinApi.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ::MessageBoxA(nullptr, "placeholder", "Brisolt Setup", MB_OK);
  return 1;
}
