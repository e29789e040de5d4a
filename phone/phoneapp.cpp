#include "phone/startup.h"

int main(int argc, char** argv) { return phoneapp_main(argc, argv); }
