// morkaline-db prints values and names that come from table files: to a
// terminal their control bytes are shown escaped, to a file or a pipe they
// are written as they are.

#include "engine/components/Table.h"
#include "engine/paradox/PxCreate.h"
#include "engine/test_px_support.h"
#include "tools/morkaline-db/TerminalOutput.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace morkalinedb;

namespace {

TEST(TerminalOutput, ControlBytesAreEscapedAndCharactersKeptWholeAcrossWrites) {
    std::ostringstream target;
    {
        TTerminalBuffer buffer(target.rdbuf());
        std::ostream out(&buffer);
        out << "a\x1b[2Jb\tc\n";
        out << "\xc3"; // the first byte of é
        out.flush();
        out << "\xa9\r\n";
        out << "\x9b"; // alone, not UTF-8
    }
    EXPECT_EQ(target.str(), "a\\x1b[2Jb\tc\n\xc3\xa9\\x0d\n\\x9b");
}

#ifdef MORKALINE_DB_BINARY
// What the program writes when its output is a terminal, and when a pipe.
std::string RunOn(bool terminal, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(MORKALINE_DB_BINARY)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fd = -1;
    pid_t pid;
    if (terminal) {
        pid = ::forkpty(&fd, nullptr, nullptr, nullptr);
    } else {
        int fds[2];
        if (::pipe(fds) != 0)
            return "(no pipe)";
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
        }
        ::close(fds[1]);
        fd = fds[0];
    }
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        out.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    ::waitpid(pid, nullptr, 0);
    return out;
}

TEST(TerminalOutput, TheProgramEscapesForATerminalOnly) {
    pxtest::TTempDir dir;
    engine::paradox::TPxTableShape shape;
    shape.Level = 70;
    shape.Fields = {{"Name", 'A', 20}};
    const std::string path = dir / "T.DB";
    engine::paradox::CreatePxTable(path, shape);
    {
        engine::TTable t;
        t.SetTableName(path);
        t.Open();
        t.Append();
        t.FieldByName("Name").SetValue(engine::TValue::Text("\x1b]0;owned\x07red"));
        t.Post();
    }
    const std::string shown = RunOn(true, {"dump", path});
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\x1b]0;owned\\x07red"), std::string::npos) << shown;
    const std::string piped = RunOn(false, {"dump", path});
    EXPECT_NE(piped.find("\x1b]0;owned\x07red"), std::string::npos) << piped;
}
#endif

} // namespace
