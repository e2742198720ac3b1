// Wide string services: 16-bit zero-terminated text used by the toolkit's labels and lists. The host's wchar_t
// is not 16 bits everywhere, so formatting is done here: text conversions directly, numbers through the narrow
// printf and widened.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "system/system.h"

// Copies, measures, compares, widens and formats zero-terminated 16-bit strings, with lengths
// counted in 16-bit units without the terminator. A null source counts as empty text, and a null
// destination gives 0 with nothing written. Formatting runs from WStrFormat into iFormat, which
// parses each conversion into a Spec, fetches its argument and appends the result to a growing
// string through the padding and number helpers. No writer takes a buffer size, so the caller must
// provide room for the whole result plus its terminator.
int WStrCopy(WChar* destination, const WChar* source) {
    if (!destination) return 0;
    if (!source) {
        destination[0] = 0;
        return 0;
    }
    int length = 0;
    while ((destination[length] = source[length]) != 0) ++length;
    return length;
}

int WStrLength(const WChar* text) {
    if (!text) return 0;
    int length = 0;
    while (text[length]) ++length;
    return length;
}

// Returns 0 for equal, 1 when a sorts after b and 2 when it sorts before, so the result has no
// sign to test. Units are compared by value, without case folding or locale; null equals empty
// text.
int WStrCompare(const WChar* a, const WChar* b) {
    static const WChar empty[1] = {0};
    const WChar* x = a ? a : empty;
    const WChar* y = b ? b : empty;
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    if (*x == *y) return 0;
    return *x > *y ? 1 : 2;
}

int StrToWide(WChar* destination, const char* source) {
    if (!destination) return 0;
    if (!source) {
        destination[0] = 0;
        return 0;
    }
    int length = 0;
    // The cast keeps bytes above 0x7F positive where char is signed: 0xE9 becomes 0x00E9, not
    // 0xFFE9. Each byte gives one unit, so multi-byte encodings are not decoded.
    for (; source[length]; ++length) destination[length] = static_cast<unsigned char>(source[length]);
    destination[length] = 0;
    return length;
}

namespace {

// One conversion: flags, width, precision and length modifier as written, the conversion letter last.
struct Spec {
    std::string flags;
    // -1 means not given, for width and precision alike; a precision of 0 is a real value.
    int width = -1;
    int precision = -1;
    std::string length;
    WChar conversion = 0;
};

void iAppendPadded(std::u16string* out, const std::u16string& text, const Spec& spec) {
    const bool left = spec.flags.find('-') != std::string::npos;
    // The comparison comes before the subtraction because the sizes are unsigned and would wrap
    // for text longer than the width. Width 5 with "abc" gives 2 spaces.
    const size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > text.size() ? spec.width - text.size() : 0;
    if (!left) out->append(pad, u' ');
    out->append(text);
    if (left) out->append(pad, u' ');
}

// Rebuilds the narrow conversion with the length modifier that fits the value's type and lets the C library
// format the number, then widens byte by byte.
template <typename T>
void iAppendNumber(std::u16string* out, const Spec& spec, const char* length, T value) {
    std::string format = "%";
    format.append(spec.flags);
    if (spec.width >= 0) format.append(std::to_string(spec.width));
    if (spec.precision >= 0) format.append(1, '.').append(std::to_string(spec.precision));
    format.append(length);
    format.append(1, static_cast<char>(spec.conversion));
    // The first pass only measures; the second fills a buffer with one extra byte for the
    // terminator, which the widening loop leaves out. An empty result, such as 0 under "%.0d",
    // adds nothing.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed <= 0) return;
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    for (int i = 0; i < needed; ++i) out->push_back(static_cast<unsigned char>(text[i]));
}

// The list comes by pointer so that each va_arg here also advances it for iFormat's next
// conversion. The type read must match what the caller passed, hence the split by length and sign.
// "%08I64x" reaches printf as "%08llx".
void iAppendInteger(std::u16string* out, const Spec& spec, va_list* values) {
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    const std::string& l = spec.length;
    if (l == "ll" || l == "j" || l == "I64") {
        if (isSigned)
            iAppendNumber(out, spec, "ll", va_arg(*values, long long));
        else
            iAppendNumber(out, spec, "ll", va_arg(*values, unsigned long long));
    } else if (l == "l" || l == "z" || l == "t") {
        if (isSigned)
            iAppendNumber(out, spec, "l", va_arg(*values, long));
        else
            iAppendNumber(out, spec, "l", va_arg(*values, unsigned long));
    } else {
        // Arguments shorter than int arrive promoted to int; passing h or hh on lets printf cut
        // the value back.
        if (isSigned)
            iAppendNumber(out, spec, l.c_str(), va_arg(*values, int));
        else
            iAppendNumber(out, spec, l.c_str(), va_arg(*values, unsigned int));
    }
}

int iFormat(WChar* destination, const WChar* format, va_list* values) {
    if (!destination) return 0;
    if (!format) {
        destination[0] = 0;
        return 0;
    }
    std::u16string out;
    for (const WChar* p = format; *p;) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec spec;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') spec.flags += static_cast<char>(*p++);
        if (*p == '*') {
            spec.width = va_arg(*values, int);
            // As in printf, a negative width argument means left alignment: -8 becomes the flag
            // '-' and width 8.
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
            ++p;
        } else {
            // The limit is tested before each digit, so the largest value is 99999 * 10 + 9 =
            // 999999 and int cannot overflow.
            while (*p >= '0' && *p <= '9' && spec.width < 100000)
                spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            // A point without digits means precision 0, so "%.f" prints no decimals.
            spec.precision = 0;
            if (*p == '*') {
                // A negative argument stays negative, which the later checks treat as no precision
                // given.
                spec.precision = va_arg(*values, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9' && spec.precision < 100000)
                    spec.precision = spec.precision * 10 + (*p++ - '0');
            }
        }
        while (*p && std::string("hlLzjtI64").find(static_cast<char>(*p)) != std::string::npos)
            spec.length += static_cast<char>(*p++);
        // The format ended inside a conversion: the unfinished part is dropped and the text before
        // it is still delivered, so "100%" gives "100".
        if (!*p) break;
        spec.conversion = *p++;
        switch (spec.conversion) {
            case 's':
            case 'S': {
                // Wide text unless the conversion asks for narrow text (%S or %hs).
                const bool narrow = spec.conversion == 'S' || spec.length == "h";
                std::u16string text;
                if (narrow) {
                    const char* s = va_arg(*values, const char*);
                    if (!s) s = "(null)";
                    for (int i = 0; s[i] && (spec.precision < 0 || i < spec.precision); ++i)
                        text.push_back(static_cast<unsigned char>(s[i]));
                } else {
                    const WChar* s = va_arg(*values, const WChar*);
                    static const WChar nullText[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
                    if (!s) s = nullText;
                    for (int i = 0; s[i] && (spec.precision < 0 || i < spec.precision); ++i) text.push_back(s[i]);
                }
                iAppendPadded(&out, text, spec);
                break;
            }
            case 'c':
            case 'C': {
                const int c = va_arg(*values, int);
                const bool narrow = spec.conversion == 'C' || spec.length == "h";
                // A zero character is appended like any other: it ends the text for
                // zero-terminated readers but still counts in the returned length.
                iAppendPadded(&out, std::u16string(1, narrow ? static_cast<unsigned char>(c) : static_cast<WChar>(c)),
                              spec);
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                iAppendInteger(&out, spec, values);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // A float argument arrives promoted to double, so only L needs a different type.
                if (spec.length == "L")
                    iAppendNumber(&out, spec, "L", va_arg(*values, long double));
                else
                    iAppendNumber(&out, spec, "", va_arg(*values, double));
                break;
            case 'p':
                iAppendNumber(&out, spec, "", va_arg(*values, void*));
                break;
            case 'n':
                // Writing through a caller's pointer from a format is never wanted; the argument is skipped.
                (void)va_arg(*values, void*);
                break;
            default:
                // Unknown conversions are copied as written.
                out.push_back(u'%');
                out.push_back(spec.conversion);
                break;
        }
    }
    // The destination is written only after every argument has been read, so it may also be the
    // format or one of the text arguments.
    for (size_t i = 0; i < out.size(); ++i) destination[i] = out[i];
    destination[out.size()] = 0;
    return static_cast<int>(out.size());
}

}  // namespace

int WStrFormat(WChar* destination, const WChar* format, ...) {
    va_list values;
    va_start(values, format);
    const int written = iFormat(destination, format, &values);
    va_end(values);
    return written;
}
