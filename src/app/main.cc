/*
 * Hands the command line to runKrel and returns its status.
 */
#include "app/driver.h"

int main(int argc, char** argv) { return runKrel(argc, argv); }
