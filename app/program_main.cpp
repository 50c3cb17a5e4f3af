/*
 * Hands the command line to RunCantaro and returns its result as exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) { return cantaro::app::RunCantaro(argc, argv); }
