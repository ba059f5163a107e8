// SyncedFile: checked writes, flushes and syncs of output files and folders,
// on POSIX and Windows.
#include "output/SyncedFile.h"

#include "detail/SystemFiles.h"
#include "detail/UserError.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zamcv {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void cannotWrite(const std::string& name, int error)
{
    throw UserError(name, "cannot be written: " + std::generic_category().message(error));
}

// 0, or the errno of the failed sync.
int syncStream(std::FILE* file)
{
#ifdef _WIN32
    return _commit(_fileno(file)) == 0 ? 0 : errno;
#else
    return fsync(fileno(file)) == 0 ? 0 : errno;
#endif
}

}  // namespace

SyncedFile::SyncedFile(const fs::path& path, std::string name)
    : m_file(platform::openFile(path, "wb")),
      m_name(std::move(name))
{
    if (!m_file)
        fail(errno);
}

SyncedFile::~SyncedFile()
{
    if (m_file)
        std::fclose(m_file);
}

void SyncedFile::write(const void* data, std::size_t size)
{
    // An empty write may come with no buffer at all, which fwrite may not take.
    if (size == 0)
        return;
    if (std::fwrite(data, 1, size, m_file) != size)
        fail(errno);
}

void SyncedFile::close()
{
    int error = std::fflush(m_file) == 0 ? syncStream(m_file) : errno;
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (!error && closed != 0)
        error = errno;
    if (error)
        fail(error);
}

void SyncedFile::fail(int error) const
{
    cannotWrite(m_name, error ? error : EIO);
}

void writeSyncedFile(const fs::path& path, const std::vector<unsigned char>& bytes,
                     const std::string& name)
{
    SyncedFile file(path, name);
    file.write(bytes.data(), bytes.size());
    file.close();
}

void syncClosedFile(const fs::path& path, const std::string& name)
{
    // Opened for writing: Windows syncs only a handle that may write.
    std::FILE* file = platform::openFile(path, "r+b");
    if (!file)
        cannotWrite(name, errno);
    const int error = syncStream(file);
    std::fclose(file);
    if (error)
        cannotWrite(name, error);
}

void syncFolder(const fs::path& folder, const std::string& name)
{
#ifdef _WIN32
    (void)folder;
    (void)name;
#else
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        cannotWrite(name, errno);
    const int error = fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error)
        cannotWrite(name, error);
#endif
}

}  // namespace zamcv
