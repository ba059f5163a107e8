// StatusFile: each input's end as a line of JSON, flushed as it is written.
#include "output/StatusFile.h"

#include "detail/SystemFiles.h"
#include "detail/UserError.h"
#include "detail/Utf8Path.h"
#include "output/Json.h"

#include <cerrno>

namespace zamcv {

std::string jsonLineOf(const InputStatus& status)
{
    JsonObject json;
    json.add("input", status.input).add("state", status.state);
    if (status.reason.empty())
        json.addJson("reason", "null");
    else
        json.add("reason", status.reason);
    json.addJson("outputs", jsonStrings(status.outputs));
    json.addJson("frames", status.frames ? std::to_string(*status.frames) : "null");
    // An unset value becomes null, so that an unknown ending is not mistaken for false.
    json.addJson("truncated", !status.truncated ? "null" : *status.truncated ? "true" : "false");
    return json.text();
}

StatusFile::StatusFile(const std::string& name)
    : m_name(name),
      m_file(platform::openFile(pathOf(name), "wb"))
{
    if (!m_file)
        throw UserError(name, "cannot be written: " + systemReason());
}

StatusFile::~StatusFile()
{
    if (m_file)
        std::fclose(m_file);
}

void StatusFile::add(const InputStatus& status)
{
    // Cleared first, so that an earlier call's errno is not kept as this write's reason.
    errno = 0;
    const std::string line = jsonLineOf(status) + "\n";
    // Nothing is thrown here: the first error is kept for finish(), with EIO where errno was left
    // at 0.
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() || std::fflush(m_file) != 0)
        m_error = m_error ? m_error : (errno ? errno : EIO);
}

void StatusFile::finish()
{
    errno = 0;
    const int closed = std::fclose(m_file);
    // Cleared even when closing failed: fclose ends the stream either way, and the destructor must
    // not close it again.
    m_file = nullptr;
    if (closed != 0 && !m_error)
        m_error = errno ? errno : EIO;
    if (m_error) {
        // Restores the first error for the message, as later calls may have changed errno.
        errno = m_error;
        throw UserError(m_name, "cannot be written: " + systemReason());
    }
}

}  // namespace zamcv
