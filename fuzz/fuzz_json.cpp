// fuzz_json: names and values (any bytes, any float or double) through the
// JSON writer, and floats through the number format the CSV output shares
// with it, parsed back by a strict reader. The round trip must give the
// input: a byte that is not UTF-8 comes back from its \udcXX escape, and a
// number is the same value (null for one that is not finite).
#include "FuzzInput.h"

#include "detail/Utf8.h"
#include "output/Json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The abort is what makes the fuzzer record the input as a failing one. Marking it noreturn lets
// callers go straight on after a failed check, with no return value of their own to make up.
[[noreturn]] void fail(const char* what, const std::string& json)
{
    std::fprintf(stderr, "fuzz_json: %s in %s\n", what, json.c_str());
    std::abort();
}

// A strict reader of the JSON the writer makes: it refuses what a JSON
// parser refuses (raw control characters, invalid UTF-8, lone surrogates
// other than \udc80 ... \udcff, stray text) and gives strings back as bytes.
class Reader
{
public:
    explicit Reader(const std::string& json) : m_json(json) {}

    // Consumes exactly `text`, spaces included, or fails. compare() clips its range at the end of
    // the JSON, so a token that is cut short compares unequal and is not read past.
    void expect(const char* text)
    {
        const std::size_t length = std::strlen(text);
        if (m_json.compare(m_at, length, text) != 0)
            fail("an unexpected token", m_json);
        m_at += length;
    }
    bool next(char c) const { return m_at < m_json.size() && m_json[m_at] == c; }
    void end() const
    {
        if (m_at != m_json.size())
            fail("text after the value", m_json);
    }

    // Reads a quoted string from the opening quote to just past the closing one. Escapes are
    // decoded by escape(), and other characters are copied as whole UTF-8 sequences, so the result
    // can be compared byte for byte with the input.
    std::string string()
    {
        expect("\"");
        std::string bytes;
        for (;;) {
            if (m_at >= m_json.size())
                fail("an unterminated string", m_json);
            const unsigned char c = static_cast<unsigned char>(m_json[m_at]);
            if (c == '"') {
                ++m_at;
                return bytes;
            }
            // 0x7f is refused as well, although JSON's grammar lets it stand raw, so the writer
            // has to escape it.
            if (c < 0x20 || c == 0x7f)
                fail("a raw control character", m_json);
            if (c == '\\') {
                escape(bytes);
                continue;
            }
            const std::size_t length = zamcv::detail::utf8Length(m_json, m_at);
            if (length == 0)
                fail("invalid UTF-8", m_json);
            bytes.append(m_json, m_at, length);
            m_at += length;
        }
    }

    // The text of a number or null, as the writer wrote it.
    std::string number()
    {
        const std::size_t begin = m_at;
        // strchr also matches the terminating NUL of its list, so without the second test a NUL
        // byte would count as part of a number. Only the character set is checked here: "1-2" gets
        // through, and the caller's comparison has to reject it.
        while (m_at < m_json.size() && std::strchr("0123456789+-.eE", m_json[m_at]) &&
               m_json[m_at] != '\0')
            ++m_at;
        // With no numeric character the value can only be null; expect() moves m_at past it, so
        // the substr below returns "null".
        if (m_at == begin)
            expect("null");
        return m_json.substr(begin, m_at - begin);
    }

private:
    unsigned hex4()
    {
        if (m_at + 4 > m_json.size())
            fail("a short \\u escape", m_json);
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_json[m_at++];
            const char* digits = "0123456789abcdef";
            // Setting bit 0x20 turns 'A' to 'F' into lower case and leaves '0' to '9' as they are,
            // so one digit list serves both cases.
            const char* digit = c ? std::strchr(digits, c | 0x20) : nullptr;
            if (!digit)
                fail("a bad \\u escape", m_json);
            value = value << 4 | static_cast<unsigned>(digit - digits);
        }
        return value;
    }

    // Encodes one code point in one to four bytes: 0xe9 gives c3 a9, and 0x1f600 gives f0 9f 98
    // 80. Surrogates must not get here; escape() combines, converts or refuses them first.
    static void appendUtf8(std::string& bytes, unsigned code)
    {
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xc0 | code >> 6);
            bytes += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xe0 | code >> 12);
            bytes += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            bytes += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            bytes += static_cast<char>(0xf0 | code >> 18);
            bytes += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            bytes += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            bytes += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    void escape(std::string& bytes)
    {
        ++m_at;  // the backslash
        if (m_at >= m_json.size())
            fail("a cut escape", m_json);
        const char c = m_json[m_at++];
        // The two strings run in parallel: the position of the letter in `simple` picks its byte
        // in `meaning`. A NUL is kept away from strchr, which would otherwise find the terminator
        // and accept it as an escape.
        const char* simple = "\"\\/bfnrt";
        const char* meaning = "\"\\/\b\f\n\r\t";
        if (const char* found = c ? std::strchr(simple, c) : nullptr) {
            bytes += meaning[found - simple];
            return;
        }
        if (c != 'u')
            fail("an unknown escape", m_json);
        unsigned code = hex4();
        if (code >= 0xd800 && code <= 0xdbff) {
            expect("\\u");
            const unsigned low = hex4();
            if (low < 0xdc00 || low > 0xdfff)
                fail("a high surrogate without its low one", m_json);
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        } else if (code >= 0xdc80 && code <= 0xdcff) {
            bytes += static_cast<char>(code - 0xdc00);  // a byte that is not UTF-8
            return;
        } else if (code >= 0xdc00 && code <= 0xdfff) {
            fail("a lone low surrogate", m_json);
        }
        appendUtf8(bytes, code);
    }

    // A reference, not a copy: the string has to outlive the reader. m_at is the next unread
    // position, and every successful read moves it forward.
    const std::string& m_json;
    std::size_t m_at = 0;
};

// The length is drawn first, from two input bytes, then the contents. If the input ends in
// between, the remaining bytes are zeros; if it ended before, the string is empty.
std::string bytesOf(zamfuzz::Input& input)
{
    std::string bytes(static_cast<std::size_t>(input.inRange(0, 40)), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(input.byte());
    return bytes;
}

// Uses eight input bytes as the bit pattern, so NaNs, infinities, subnormals and negative zero all
// turn up.
double anyDouble(zamfuzz::Input& input)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | input.byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The number read back must be the value written, to its type's precision.
void checkNumber(const std::string& text, double value, bool isFloat, const std::string& json)
{
    if (!std::isfinite(value)) {
        if (text != "null")
            fail("a number that is not finite, not written as null", json);
        return;
    }
    char* end = nullptr;
    // A float is parsed with strtof so that it is rounded once, straight to float; going through
    // double could round twice. For "null" nothing is consumed and `end` stays on the 'n', so a
    // finite value written as null fails below.
    const double back = isFloat ? std::strtof(text.c_str(), &end) : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
        fail("a number that does not read back", json);
    if (isFloat && static_cast<float>(back) != static_cast<float>(value))
        fail("a float that does not read back exactly", json);
    // A double keeps its 9 significant digits: within half of the last one.
    if (!isFloat && !(std::fabs(back - value) <= std::fabs(value) * 5e-9))
        fail("a double that does not read back to 9 digits", json);
}

// What was put into the object for one member, kept to compare with what is read back. `kind`
// tells which of the value members is in use.
struct Field
{
    std::string name;  // as a C string, up to the first NUL
    int kind;          // 0 text, 1 float, 2 double, 3 integer, 4 texts
    std::string text;
    std::vector<std::string> texts;
    double number = 0;
    long long integer = 0;
};

}  // namespace

// Builds an object of up to six members from the input, then reads its text back in the same
// order. Names may repeat, and each repeat must still appear in its place. Empty input gives no
// members, and the text must then be "{}".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zamfuzz::Input input(data, size);
    std::vector<Field> fields(static_cast<std::size_t>(input.inRange(0, 6)));
    zamcv::JsonObject object;
    for (Field& field : fields) {
        // Names go to the writer as C strings, so the expected name is cut at its first NUL in the
        // same way. Texts are passed whole and may hold NULs.
        field.name = bytesOf(input).c_str();
        field.kind = input.inRange(0, 4);
        if (field.kind == 0) {
            field.text = bytesOf(input);
            object.add(field.name.c_str(), field.text);
        } else if (field.kind == 1) {
            // Widening to double is exact, and the nine significant digits written are enough to
            // tell any two floats apart, which is why checkNumber can demand an exact match.
            field.number = static_cast<double>(input.anyFloat());
            object.add(field.name.c_str(), field.number);
        } else if (field.kind == 2) {
            field.number = anyDouble(input);
            object.add(field.name.c_str(), field.number);
        } else if (field.kind == 3) {
            // Covers -32768 to 32767, so negative integers are written too.
            field.integer = static_cast<long long>(input.inRange(0, 65535)) - 32768;
            object.add(field.name.c_str(), field.integer);
        } else {
            field.texts.resize(static_cast<std::size_t>(input.inRange(0, 3)));
            for (std::string& text : field.texts)
                text = bytesOf(input);
            object.addJson(field.name.c_str(), zamcv::jsonStrings(field.texts));
        }
    }

    const std::string json = object.text();
    Reader reader(json);
    reader.expect("{");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        if (i)
            reader.expect(", ");
        if (reader.string() != field.name)
            fail("a name that does not read back", json);
        reader.expect(": ");
        // The kind is tested first in each of these conditions because reading moves the reader
        // on: a read for the wrong kind would consume or reject another kind's value.
        if (field.kind == 0 && reader.string() != field.text)
            fail("a text that does not read back", json);
        if (field.kind == 1 || field.kind == 2)
            checkNumber(reader.number(), field.number, field.kind == 1, json);
        if (field.kind == 3 && reader.number() != std::to_string(field.integer))
            fail("an integer that does not read back", json);
        if (field.kind == 4) {
            reader.expect("[");
            for (std::size_t k = 0; k < field.texts.size(); ++k) {
                if (k)
                    reader.expect(", ");
                if (reader.string() != field.texts[k])
                    fail("a text of a list that does not read back", json);
            }
            reader.expect("]");
        }
    }
    reader.expect("}");
    // Without this, anything the writer put after the closing brace would go unnoticed.
    reader.end();
    return 0;
}
