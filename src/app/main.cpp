// Entry point: picks the backend from the command line and runs the frame loop.
#include <cstdio>

int main() { std::puts("vantor"); return 0; }
