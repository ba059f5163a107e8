// Network URLs: which inputs are URLs (only the listed schemes, as written),
// the protocols each may use, and passwords masked wherever a URL is shown.
#include <Url.h>

#include <gtest/gtest.h>

#include <string>

namespace zamcv::video {
namespace {

TEST(Url, OnlyTheListedSchemesAsWrittenAreUrls)
{
    const struct
    {
        const char* input;
        const char* protocols;  // null: a file name
    } cases[] = {
        {"http://host/a.mkv", "http,https,tls,tcp"},
        {"https://host/a.mkv", "http,https,tls,tcp"},
        {"rtsp://camera/stream", "rtsp,rtp,udp,tcp"},
        {"udp://239.0.0.1:1234", "udp"},
        {"tcp://host:9000", "tcp"},
        {"HTTP://host/a.mkv", nullptr},
        {"ftp://host/a.mkv", nullptr},
        {"file:a.mkv", nullptr},
        {"concat:a.mkv|b.mkv", nullptr},
        {"clips/http://a.mkv", nullptr},
        {"http:/host/a.mkv", nullptr},
    };
    for (const auto& c : cases) {
        const UrlScheme* scheme = urlSchemeOf(c.input);
        if (!c.protocols) {
            EXPECT_EQ(scheme, nullptr) << c.input;
            continue;
        }
        ASSERT_NE(scheme, nullptr) << c.input;
        EXPECT_STREQ(scheme->protocols, c.protocols) << c.input;
        EXPECT_TRUE(std::string(scheme->protocols).find("file") == std::string::npos) << c.input;
    }
}

TEST(Url, PlaylistContainersAreNotReadFromTheNetwork)
{
    for (const char* input : {"http://h/a", "https://h/a", "udp://h:1", "tcp://h:1"}) {
        const std::string formats = urlSchemeOf(input)->formats;
        for (const char* playlist : {"hls", "concat", "dash"})
            EXPECT_EQ(("," + formats + ",").find(std::string(",") + playlist + ","), std::string::npos)
                << input << " " << playlist;
    }
}

TEST(Url, PasswordIsMaskedAndNothingElse)
{
    const struct
    {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://user:secret@host/a.mkv", "http://user:***@host/a.mkv"},
        {"rtsp://admin:p@ss@10.0.0.5:554/live", "rtsp://admin:***@10.0.0.5:554/live"},
        {"rtsp://u:pw@cam/live?token=a@b", "rtsp://u:***@cam/live?token=a@b"},
        {"http://user@host/a.mkv", "http://user@host/a.mkv"},
        {"http://host/a@b:c.mkv", "http://host/a@b:c.mkv"},
        {"http://host:8080/a.mkv", "http://host:8080/a.mkv"},
        {"udp://:secret@239.0.0.1:1234", "udp://:***@239.0.0.1:1234"},
        {"a:b@c.mkv", "a:b@c.mkv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskedUrl(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace zamcv::video
