#include "app/program_entry.h"

int main(int argc, char** argv) { return run_korvel(argc, argv); }
