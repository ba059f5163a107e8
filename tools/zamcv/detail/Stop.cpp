// Stop: an interruption's message names the signal and what became of the output.
#include "detail/Stop.h"

#include <csignal>
#include <string>

namespace zamcv {

std::string signalName(int signal)
{
    if (signal == SIGINT)
        return "SIGINT";
    if (signal == SIGTERM)
        return "SIGTERM";
    return "signal " + std::to_string(signal);
}

Interrupted::Interrupted(int signal, bool outputsFinished)
    : std::runtime_error("stopped by " + signalName(signal) +
                         (outputsFinished ? "; every output finished" : "; no output written")),
      m_signal(signal)
{
}

}  // namespace zamcv
