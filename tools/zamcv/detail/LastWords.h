// LastWords: the one line a process writes as it ends on a fault that nothing
// can catch (std::terminate, a fatal signal), and the steps whose terminate is
// a user's failure instead.
#pragma once

#include <string>

namespace zamcv {

// Makes std::terminate and the fatal signals (SIGSEGV, SIGABRT ...) write
// one line to `fd`, the original standard error, before the process ends.
void installLastWords(int fd);

// While it lives, std::terminate on its thread ends the process as a
// UserError would, with the line "zamcv: FAILURE: REASON" and exit code 2,
// rather than as an internal fault. For a step whose exceptions nothing can
// catch: loading a module, where a library's initialiser that throws
// (std::bad_alloc, when memory runs out) meets the system's loader, which
// lets no exception pass. REASON is "not enough memory" for std::bad_alloc,
// else the exception's own.
class UncatchableStep
{
public:
    explicit UncatchableStep(std::string failure);
    UncatchableStep(const UncatchableStep&) = delete;
    UncatchableStep& operator=(const UncatchableStep&) = delete;
    ~UncatchableStep();

private:
    std::string m_failure;
};

}  // namespace zamcv
