/*
 * Converts between the UTF-8 that script strings are stored in and the UTF-16 code units they are
 * indexed by. toUtf16 decodes leniently: a byte that does not start a complete, well-formed
 * sequence becomes one code unit with its own value, and decoding resumes at the next byte, so it
 * never fails and consumes every input byte. toUtf8 joins a valid high-low surrogate pair into one
 * code point and encodes any other unit, a lone surrogate included, on its own. utf16Length skips
 * conversion entirely for pure ASCII, where bytes and units agree one for one.
 */
#include "Utf16.h"

namespace engine::script {

bool isAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::u16string toUtf16(std::string_view s)
{
    std::u16string out;
    // Each UTF-16 unit comes from at least one byte, and a surrogate pair from four, so the byte
    // count is an upper bound and the buffer never regrows.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, extra = 3;
        } else {
            out.push_back(c); // a stray byte stands for itself (Latin-1)
            ++i;
            continue;
        }
        // The sequence needs bytes i+1 through i+extra. For example, 0xC3 as the last byte gives
        // i+1 == size, so it is emitted as the single unit U+00C3.
        if (i + std::size_t(extra) >= s.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid) {
            out.push_back(c);
            ++i;
            continue;
        }
        i += std::size_t(extra) + 1;
        // Code points above the BMP become a surrogate pair. For example, U+1F600 less 0x10000 is
        // 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    // Each unit yields at least one byte, so this is only a lower bound.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // Only a high surrogate directly followed by a low one is combined; 0xD83D 0xDE00 becomes
        // 0x1F600 and is written as F0 9F 98 80. A lone surrogate falls through to the three-byte
        // branch.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// For ASCII text this is the byte count; otherwise it pays for a full conversion just to count the
// units.
std::size_t utf16Length(std::string_view s)
{
    return isAscii(s) ? s.size() : toUtf16(s).size();
}

} // namespace engine::script
