// Narrow string services: 8-bit zero-terminated text, byte-wise ordering, ASCII-only case conversion, and the
// small parsers (tokens, comments, numbers, path parts) that the definition files and path handling rely on.
#include <cstdio>
#include <cstring>

#include "system/system.h"

// Copies, compares, recases, formats and parses zero-terminated byte strings held in buffers the
// caller owns. The functions keep no state between calls; what must carry over, such as an open
// comment, lives in a variable of the caller. Null text mostly counts as empty, and a null
// destination gives 0 with nothing written. Writers answer the length without the terminator,
// except StrSplit, which answers a token count. Only StrFormatN is told the buffer size, so
// elsewhere the caller must provide enough room.
int StrCopy(char* destination, const char* source) {
    if (!destination) return 0;
    if (!source) {
        destination[0] = 0;
        return 0;
    }
    const size_t length = std::strlen(source);
    // The extra byte carries the terminator. A move allows overlap, which PathFileName relies on
    // when its destination is the path itself.
    std::memmove(destination, source, length + 1);
    return static_cast<int>(length);
}

int StrLength(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

namespace {
// Byte-wise unsigned order; a null string is empty and a prefix sorts first.
int iCompare(const char* a, const char* b) {
    // Unsigned bytes put 0xE4 after 'z'; as signed chars it would be negative and sort before
    // every ASCII character.
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    // The loop leaves equal bytes only when both are the terminator, so equality here means the
    // whole strings match.
    if (*x == *y) return 0;
    return *x < *y ? -1 : 1;
}
}  // namespace

int StrCompare(const char* a, const char* b) {
    return iCompare(a, b);
}

int StrCompareCode(const char* a, const char* b) {
    const int order = iCompare(a, b);
    // Maps the -1 of iCompare to 2, so "a" against "b" gives 2 and the reverse gives 1.
    return order == 0 ? 0 : (order > 0 ? 1 : 2);
}

int StrUpper(char* text) {
    if (!text) return 0;
    int length = 0;
    for (; text[length]; ++length) text[length] = ChrUpper(text[length]);
    return length;
}

std::string StrUpperCopy(std::string text) {
    // Works on the by-value parameter, so the caller's string is untouched. Conversion stops at
    // the first zero byte, even one inside the string.
    StrUpper(text.data());
    return text;
}

int StrLower(char* text) {
    if (!text) return 0;
    int length = 0;
    for (; text[length]; ++length)
        if (text[length] >= 'A' && text[length] <= 'Z') text[length] = static_cast<char>(text[length] - 'A' + 'a');
    return length;
}

int StrFormatV(char* destination, const char* format, va_list values) {
    if (!destination) return 0;
    if (!format) {
        destination[0] = 0;
        return 0;
    }
    const int written = std::vsprintf(destination, format, values);
    if (written < 0) {
        destination[0] = 0;
        return 0;
    }
    return written;
}

int StrFormat(char* destination, const char* format, ...) {
    va_list values;
    va_start(values, format);
    const int written = StrFormatV(destination, format, values);
    va_end(values);
    return written;
}

int StrFormatN(char* destination, size_t size, const char* format, ...) {
    if (!destination || size == 0) return 0;
    if (!format) {
        destination[0] = 0;
        return 0;
    }
    va_list values;
    va_start(values, format);
    const int wanted = std::vsnprintf(destination, size, format, values);
    va_end(values);
    if (wanted < 0) {
        destination[0] = 0;
        return 0;
    }
    // vsnprintf answers the length the full text would need. With size 8 and a 10-character text
    // it answers 10, but 7 characters are stored, so 7 is returned.
    return static_cast<size_t>(wanted) < size ? wanted : static_cast<int>(size - 1);
}

int StrToInt(int32_t* value, const char* text) {
    if (!value || !text) return SYS_ERR_ARGUMENT;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    // Unsigned accumulation: an overflowing number wraps instead of being undefined.
    uint32_t number = 0;
    for (; *p; ++p) {
        // A sign other than a leading '-', a space or a trailing letter rejects the text, and
        // *value keeps its old content.
        if (*p < '0' || *p > '9') return SYS_ERR_ARGUMENT;
        number = number * 10u + static_cast<uint32_t>(*p - '0');
    }
    // Negation modulo 2^32: "-12" accumulates 12, becomes 0xFFFFFFF4 and is stored as -12.
    if (negative) number = 0u - number;
    *value = static_cast<int32_t>(number);
    return SYS_OK;
}

// Output: tokens separated by one zero byte each; the caller walks them by skipping length + 1. The destination
// needs room for the source plus two bytes.
int StrSplit(char* destination, const char* source, const char* delimiters) {
    if (!destination) return 0;
    const char* set = delimiters ? delimiters : "";
    const char* p = source ? source : "";
    char* out = destination;
    int tokens = 0;
    bool inToken = false;
    for (; *p; ++p) {
        // strchr would also match the terminator of the set, but the loop condition keeps a zero
        // *p from getting here.
        if (std::strchr(set, *p)) {
            // Only the first delimiter after a token writes a zero, so runs of delimiters yield no
            // empty tokens: ";;a;b" with ";" becomes a, 0, b, 0 and the count is 2.
            if (inToken) *out++ = 0;
            inToken = false;
        } else {
            if (!inToken) ++tokens;
            inToken = true;
            *out++ = *p;
        }
    }
    // A last token gets its terminator; a source that is empty or ends in delimiters ends in a double zero.
    if (inToken) {
        *out++ = 0;
    } else {
        if (out == destination) *out++ = 0;
        *out++ = 0;
    }
    return tokens;
}

int StripComments(char* destination, const char* source, int* inComment) {
    if (!destination) return 0;
    int localFlag = 0;
    int* flag = inComment ? inComment : &localFlag;
    const char* p = source ? source : "";
    int length = 0;
    while (*p) {
        if (*flag) {
            if (p[0] == '*' && p[1] == '/') {
                *flag = 0;
                p += 2;
            } else {
                ++p;
            }
        } else if (p[0] == '/' && p[1] == '/') {
            // Drops all the remaining text, line breaks included, so the source should be a single
            // line.
            break;
        } else if (p[0] == '/' && p[1] == '*') {
            *flag = 1;
            p += 2;
        } else {
            destination[length++] = *p++;
        }
    }
    destination[length] = 0;
    return length;
}

int PathFileName(char* destination, const char* path) {
    if (!destination) return 0;
    if (!path) {
        destination[0] = 0;
        return 0;
    }
    const char* slash = std::strrchr(path, '\\');
    return StrCopy(destination, slash ? slash + 1 : path);
}

int PathFolder(char* destination, const char* path) {
    if (!destination) return 0;
    const char* slash = path ? std::strrchr(path, '\\') : nullptr;
    if (!slash) {
        destination[0] = 0;
        return 0;
    }
    // The count includes the backslash, so folder and file name joined give the path again:
    // "C:\data\a.txt" splits into "C:\data\" (8) and "a.txt".
    const size_t length = static_cast<size_t>(slash - path) + 1;
    std::memmove(destination, path, length);
    destination[length] = 0;
    return static_cast<int>(length);
}
