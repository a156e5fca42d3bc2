/*
 * Program entry point; passes the arguments to ProgramMain and returns its result.
 */
#include "gui/core/program_main.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
