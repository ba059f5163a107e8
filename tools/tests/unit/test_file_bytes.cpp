// Whole files read and written as bytes, under names in any language.
#include "detail/UserError.h"
#include "detail/FileBytes.h"
#include "detail/Utf8Path.h"
#include "output/SyncedFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zamcv {
namespace {

namespace fs = std::filesystem;

class FileBytesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() /
                   ("zamcv-file-bytes-" + std::to_string(std::random_device{}()));
        fs::create_directory(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path file(const std::string& utf8) const { return m_folder / pathOf(utf8); }

private:
    fs::path m_folder;
};

TEST_F(FileBytesTest, BytesWrittenReadBackWholeUnderTheirNames)
{
    // Empty, bytes text mode would change, and more than one read's worth.
    const std::vector<unsigned char> cases[] = {
        {}, {0, '\n', '\r', 0x1a, 0xff}, std::vector<unsigned char>(70000, 7)};
    // The last two names lie outside code page 1252.
    const char* names[] = {"café.bin", "日本.bin", "Ελληνικά.bin"};
    for (const char* name : names) {
        for (const std::vector<unsigned char>& bytes : cases) {
            ASSERT_NO_THROW(writeSyncedFile(file(name), bytes, name)) << name;
            EXPECT_EQ(readFileBytes(file(name)), bytes) << name << ", " << bytes.size() << " bytes";
        }
        EXPECT_EQ(textOf(file(name).filename()), name);
    }
}

TEST_F(FileBytesTest, MissingFilesAndFoldersFail)
{
    EXPECT_EQ(readFileBytes(file("missing")), std::nullopt);
    EXPECT_EQ(readFileBytes(file("")), std::nullopt);
    EXPECT_THROW(writeSyncedFile(file("missing/out.bin"), {1, 2, 3}, "out.bin"), UserError);
    EXPECT_THROW(writeSyncedFile(file(""), {1}, "folder"), UserError);
}

}  // namespace
}  // namespace zamcv
