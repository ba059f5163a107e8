// Stop: how a run's layers learn that it was asked to stop. The program's
// signal handlers record the request; every step below is given a StopToken
// that reads it, so that none of them knows where a request comes from.
//
//   void readAll(Source& source, const StopToken& stop)
//   {
//       while (source.next())
//           stop.throwIfAsked();  // unwinding removes the run's output
//   }
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace zamcv {

// "SIGINT", "SIGTERM", "signal N".
std::string signalName(int signal);

// Thrown where a run notices a stop request; unwinding removes its output.
// A live input's run finishes its outputs first, and says so.
class Interrupted : public std::runtime_error
{
public:
    explicit Interrupted(int signal, bool outputsFinished = false);
    int signal() const { return m_signal; }
    // 128 plus the signal number, as shells report a process the signal ended.
    int exitCode() const { return 128 + m_signal; }

private:
    int m_signal;
};

// A view of the stop requests: the signal that asked to stop, or 0. Default
// constructed, it never asks (for tests and runs that cannot be stopped).
class StopToken
{
public:
    StopToken() = default;
    explicit StopToken(std::function<int()> signal)
        : m_signal(std::move(signal))
    {
    }

    int signal() const { return m_signal ? m_signal() : 0; }
    bool asked() const { return signal() != 0; }
    // Throws Interrupted once a stop was asked for.
    void throwIfAsked() const
    {
        if (const int number = signal())
            throw Interrupted(number);
    }

private:
    std::function<int()> m_signal;
};

}  // namespace zamcv
