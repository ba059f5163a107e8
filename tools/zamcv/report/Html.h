// Html: the pieces the report page is written from: text made safe for HTML
// whatever bytes it holds, numbers written short, and bytes as a data: URL.
#pragma once

#include <string>
#include <vector>

namespace zamcv::report {

// `text` for an HTML text node or a quoted attribute value. Valid UTF-8 is
// kept; a byte that is not part of valid UTF-8 becomes U+FFFD, a control
// character its visible symbol (a newline shows as U+240A), and & < > " '
// their character references.
std::string htmlText(const std::string& text);

// `value` with at most `digits` significant digits and no trailing zeros
// ("12.5", "3", "0.0012"); "n/a" when it is not finite.
std::string shortNumber(double value, int digits = 3);

// A "data:" URL of `mediaType` holding `bytes` in base64.
std::string dataUrl(const char* mediaType, const std::vector<unsigned char>& bytes);

}  // namespace zamcv::report
