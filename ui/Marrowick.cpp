// The entry point of the desktop application; start-up lives in StartUp.cpp.
#include "ui/StartUp.h"

int main(int, char**) { return marrowick::RunApplication(); }
