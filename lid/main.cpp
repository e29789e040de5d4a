/*
 * Hands the command line to lid_main(), whose result becomes the exit status.
 */
#include "lid/mainloop.h"

int main(int argc, char** argv) { return lid_main(argc, argv); }
