#include "tools/morkaline-db/Commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ios::sync_with_stdio(false);
    int code = morkalinedb::RunCommandLine(args, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
