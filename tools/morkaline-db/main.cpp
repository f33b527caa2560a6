/*
 * Runs the command line with both standard streams guarded; the inner block ends the guards,
 * putting the original stream buffers back, before main returns the exit code.
 */
#include "tools/morkaline-db/Commands.h"
#include "tools/morkaline-db/TerminalOutput.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ios::sync_with_stdio(false);
    int code = 0;
    {
        const morkalinedb::TTerminalGuard out(std::cout, STDOUT_FILENO);
        const morkalinedb::TTerminalGuard err(std::cerr, STDERR_FILENO);
        code = morkalinedb::RunCommandLine(args, std::cout, std::cerr);
        std::cout.flush();
    }
    return code;
}
