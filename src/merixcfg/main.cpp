#include <iostream>

#include "merixcfg/merixcfg.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = merix::cli::runMerixcfg(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : merix::cli::kExitFailure;
}
