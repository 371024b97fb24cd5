/*
 * Passes the command line on and returns the result as exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return merix::runZ4Merix(argc, argv);
}
