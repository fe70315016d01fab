// The application's real start-up: title, icon, both windows, show, event loop.
#include "ui/StartUp.h"

int main(int, char**) { return marrowick::RunApplication(); }
