// Child processes on Linux: fork and execvp, the output read through one pipe.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

const char* const platformTargetName = "linux";

int platformRunProcess(const char* const* argv, char** output) {
    if (output)
        *output = nullptr;
    if (!argv || !argv[0])
        return -1;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    // Tells the parent that exec failed, so that a missing program is not mistaken for one
    // that ran and failed; closed by exec when it works.
    int execStatus[2];
    if (pipe2(execStatus, O_CLOEXEC) != 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        close(execStatus[0]);
        close(execStatus[1]);
        return -1;
    }
    if (pid == 0) {
        close(pipeEnds[0]);
        close(execStatus[0]);
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[1]);
        execvp(argv[0], (char* const*)argv);
        char failed = 1;
        ssize_t ignored = write(execStatus[1], &failed, 1);
        (void)ignored;
        _exit(127);
    }
    close(pipeEnds[1]);
    close(execStatus[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, (size_t)n);
    close(pipeEnds[0]);
    char failed = 0;
    bool notStarted = read(execStatus[0], &failed, 1) == 1;
    close(execStatus[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        ;
    if (output) {
        *output = (char*)malloc(text.size() + 1);
        if (*output)
            memcpy(*output, text.c_str(), text.size() + 1);
    }
    if (notStarted)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
