// Reading and writing the hive's text form:
//   WINE REGISTRY Version 2            first line, exactly
//   [Key\\Sub] 1734220800              a key: its path with doubled backslashes, then the Unix write time
//   #time=1db4e8448b48000              the same time as a Windows file time in hex
//   "Name"="text"  @="default"  "N"=dword:0000002a  "B"=hex:01,02  "E"=str(2):"..."  "X"=hex(7):...
// Quoted text escapes backslash, quote (and brackets in key paths), control characters as C escapes or octal,
// and every character above 127 as \x with its UTF-16 code.
#include "platform/posix/regtext.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace plat::posix {
namespace {

// Turns hive text into a tree of RegKey objects and writes such a tree back as text. Reading
// splits the buffer into logical lines, and each line goes through a Cursor to the section, option
// or value branch. The key opened by the last section line receives the options and values that
// follow, so line order matters. Writing walks the tree recursively in the order of its maps,
// which are keyed by folded names. The escapes produced on writing and those decoded on reading
// have to stay exact opposites, or names and strings change on a round trip.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;
constexpr size_t kMaxKeyDepth = 512;  // as deep as the system lets keys nest

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Call this only after IsHexDigit has accepted the character; anything else yields a meaningless
// number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// One logical line of the file, as a window on the buffer or, for continued lines, a joined copy.
struct Cursor {
    // Both pointers borrow their text, so the hive buffer or the joined copy must outlive the
    // cursor. Copying a cursor is cheap and gives an independent position in the same text.
    const char* at;
    const char* end;
    bool Done() const { return at >= end; }
    // Returning 0 at the end lets callers compare the next character without a separate bounds
    // check.
    char Peek() const { return at < end ? *at : 0; }
    void SkipBlanks() {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
    }
    // All or nothing: on a mismatch the position stays put, so callers can try one word after
    // another from the same place.
    bool Take(const char* word) {
        const char* p = at;
        for (; *word; ++word, ++p)
            if (p >= end || *p != *word) return false;
        at = p;
        return true;
    }
};

// Decodes one character of raw text (UTF-8; a stray byte stands for itself).
void DecodeRaw(Cursor* in, std::u16string* out) {
    const unsigned char first = static_cast<unsigned char>(*in->at);
    // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one. E2
    // has the top four bits 14, so E2 82 AC is read as three bytes and becomes 0x20AC.
    int length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
    uint32_t code = length == 1 ? first : length == 2 ? (first & 0x1F) : length == 3 ? (first & 0x0F) : (first & 7);
    if (length == 0 || in->end - in->at < length) {
        out->push_back(first);
        ++in->at;
        return;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(in->at[i]);
        // A broken sequence consumes only its first byte. The following bytes are then decoded on
        // their own, so a quote or bracket right after a stray byte is still seen by ParseEscaped.
        if ((next >> 6) != 2) {
            out->push_back(first);
            ++in->at;
            return;
        }
        code = (code << 6) | (next & 0x3F);
    }
    in->at += length;
    // Characters beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    if (code >= 0x10000) {
        code -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(code));
    }
}

// Reads escaped text up to the unescaped `close` character, which it consumes. False when the line ends first.
bool ParseEscaped(Cursor* in, char close, std::u16string* out) {
    while (!in->Done()) {
        const char c = *in->at;
        if (c == close) {
            ++in->at;
            return true;
        }
        if (c != '\\') {
            DecodeRaw(in, out);
            continue;
        }
        // The backslash and the character after it are consumed together, so an escaped closing
        // character never reaches the test that ends the text.
        ++in->at;
        if (in->Done()) return false;
        const char e = *in->at++;
        switch (e) {
            case 'a':
                out->push_back(7);
                break;
            case 'b':
                out->push_back(8);
                break;
            case 'e':
                out->push_back(27);
                break;
            case 'f':
                out->push_back(12);
                break;
            case 'n':
                out->push_back(10);
                break;
            case 'r':
                out->push_back(13);
                break;
            case 't':
                out->push_back(9);
                break;
            case 'v':
                out->push_back(11);
                break;
            case 'x': {
                uint32_t code = 0;
                int digits = 0;
                // At most four digits are taken, one UTF-16 unit, so a surrogate pair needs two
                // escapes. A fifth hex digit is ordinary text, which DumpText relies on when it
                // pads.
                while (digits < 4 && !in->Done() && IsHexDigit(*in->at))
                    code = code * 16 + HexValue(*in->at++), ++digits;
                out->push_back(digits ? static_cast<char16_t>(code) : u'x');
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    uint32_t code = static_cast<uint32_t>(e - '0');
                    // The first octal digit is already in e, so up to two more follow: \101 gives
                    // 1*64 + 0*8 + 1 = 65.
                    for (int digits = 1; digits < 3 && !in->Done() && *in->at >= '0' && *in->at <= '7'; ++digits)
                        code = code * 8 + static_cast<uint32_t>(*in->at++ - '0');
                    out->push_back(static_cast<char16_t>(code));
                } else {
                    // Any other escaped character stands for itself, which covers the backslash,
                    // quotes and brackets.
                    out->push_back(static_cast<unsigned char>(e));
                }
        }
    }
    return false;
}

void AppendUtf16(const std::u16string& text, std::vector<uint8_t>* out) {
    for (const char16_t unit : text) {
        out->push_back(static_cast<uint8_t>(unit & 0xFF));
        out->push_back(static_cast<uint8_t>(unit >> 8));
    }
}

bool ParseHexNumber(Cursor* in, uint64_t limit, uint64_t* value) {
    uint64_t number = 0;
    int digits = 0;
    while (!in->Done() && IsHexDigit(in->Peek())) {
        number = number * 16 + static_cast<uint64_t>(HexValue(*in->at++));
        // The limit is tested after each digit, before the next multiplication could wrap a 32-bit
        // limit. The digit count does the same job for a full 64-bit limit, and it also rejects
        // more than 16 digits when the extra ones are leading zeros.
        if (++digits > 16 || number > limit) return false;
    }
    *value = number;
    return digits > 0;
}

bool ParseHexBytes(Cursor* in, std::vector<uint8_t>* out) {
    for (;;) {
        in->SkipBlanks();
        // An empty list is valid and gives a value without data.
        if (in->Done()) return true;
        if (!IsHexDigit(in->Peek())) return false;
        uint32_t byte = static_cast<uint32_t>(HexValue(*in->at++));
        // The second digit is optional, so "1,2f" gives the bytes 01 and 2F. A third digit fails
        // the comma test below.
        if (!in->Done() && IsHexDigit(in->Peek())) byte = byte * 16 + static_cast<uint32_t>(HexValue(*in->at++));
        out->push_back(static_cast<uint8_t>(byte));
        in->SkipBlanks();
        if (in->Done()) return true;
        if (*in->at++ != ',') return false;
        in->SkipBlanks();
        if (in->Done()) return false;  // a list cut off after its comma
    }
}

// The data after "name=".
bool ParseValueData(Cursor* in, RegValue* value) {
    in->SkipBlanks();
    uint64_t type = 1;
    if (in->Take("str(")) {
        if (!ParseHexNumber(in, 0xFFFFFFFFu, &type) || !in->Take("):") || in->Peek() != '"') return false;
    }
    if (in->Peek() == '"') {
        ++in->at;
        std::u16string text;
        if (!ParseEscaped(in, '"', &text)) return false;
        // The text form leaves the terminator implied, so it is added back here: "ab" becomes 61
        // 00 62 00 00 00. For the same reason a str(7) text carries its inner zeros as escapes but
        // not the last one.
        text.push_back(0);
        value->type = static_cast<uint32_t>(type);
        AppendUtf16(text, &value->data);
    } else if (in->Take("dword:")) {
        uint64_t number;
        if (!ParseHexNumber(in, 0xFFFFFFFFu, &number)) return false;
        value->type = 4;
        // Stored low byte first whatever the host's byte order: 0000002a becomes 2A 00 00 00.
        for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<uint8_t>(number >> (8 * i)));
    } else if (in->Take("hex")) {
        type = 3;
        if (in->Take("(")) {
            if (!ParseHexNumber(in, 0xFFFFFFFFu, &type) || !in->Take(")")) return false;
        }
        if (!in->Take(":")) return false;
        value->type = static_cast<uint32_t>(type);
        return ParseHexBytes(in, &value->data);
    } else {
        return false;
    }
    // Anything but blanks after the data rejects the whole line.
    in->SkipBlanks();
    return in->Done();
}

// Finds or creates a subkey by folded name. An existing key keeps its first spelling and its time;
// the time passed in serves new keys only.
RegKey* Child(RegKey* parent, const std::u16string& name, uint64_t modified) {
    auto& slot = parent->subkeys[FoldName(name)];
    if (!slot) {
        slot = std::make_unique<RegKey>();
        slot->name = name;
        slot->modified = modified;
    }
    return slot.get();
}

// The key a section line names, created with its parents; null when the line cannot be read.
RegKey* ParseSection(Cursor* in, RegKey* root) {
    ++in->at;  // '['
    std::u16string path;
    if (!ParseEscaped(in, ']', &path)) return nullptr;
    in->SkipBlanks();
    uint64_t seconds = 0;
    int digits = 0;
    // The time is optional and counts as 0 when absent. Nineteen digits always fit 64 bits; a
    // twentieth stays unread and makes the line fail below.
    while (!in->Done() && in->Peek() >= '0' && in->Peek() <= '9' && digits < 19)
        seconds = seconds * 10 + static_cast<uint64_t>(*in->at++ - '0'), ++digits;
    in->SkipBlanks();
    if (!in->Done()) return nullptr;
    const uint64_t modified = FileTimeFromUnix(static_cast<int64_t>(seconds));
    size_t depth = 0;
    for (const char16_t c : path) depth += c == u'\\';
    // Checked before any key is created, so a rejected line leaves no partial path behind. It also
    // bounds the recursion in DumpKey.
    if (depth >= kMaxKeyDepth) return nullptr;
    RegKey* key = root;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find(u'\\', start);
        if (slash == std::u16string::npos) slash = path.size();
        // Empty path parts are skipped, so an empty path names the root itself, which is how
        // DumpKey writes it.
        if (slash > start) key = Child(key, path.substr(start, slash - start), modified);
        start = slash + 1;
    }
    // Child leaves the time of an existing key alone, so the key this line names is given it here.
    // Its existing parents keep theirs.
    key->modified = modified;
    return key;
}

// Wine's escaping of quoted text; `escapes` are the characters that take a backslash besides the backslash. The
// terminator of string data is implied and not written.
void DumpText(const char16_t* text, size_t length, const char* escapes, std::string* out, bool terminated = false) {
    // Indexed by control code: entry 10 is 'n', giving \n. A dot means there is no letter and the
    // octal form is used.
    static const char kCEscapes[33] = ".......abtnvfr.............e....";
    char buffer[16];
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        const bool more = i + 1 < length;
        if (c > 127) {
            // The reader takes up to four hex digits, so the escape is padded when a hex digit
            // follows. 0xE9 before "a" is written \x00e9a, since \xe9a would read back as the
            // single unit 0xE9A. The test below 128 comes before the narrowing cast, which could
            // turn another character into a hex digit.
            const bool hexFollows = more && text[i + 1] < 128 && IsHexDigit(static_cast<char>(text[i + 1]));
            snprintf(buffer, sizeof buffer, hexFollows ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
            *out += buffer;
        } else if (c < 32) {
            // Only the final zero is dropped, and only for string data; zeros inside the text are
            // written as escapes.
            if (c == 0 && !more && terminated) continue;
            if (kCEscapes[c] != '.') {
                *out += '\\';
                *out += kCEscapes[c];
            } else {
                // Same precaution for octal: code 1 before "2" is written \0012, because \12 would
                // read back as a line feed.
                const bool octalFollows = more && text[i + 1] >= '0' && text[i + 1] <= '7';
                snprintf(buffer, sizeof buffer, octalFollows ? "\\%03o" : "\\%o", static_cast<unsigned>(c));
                *out += buffer;
            }
        } else {
            // Two characters are always read from escapes, which is why callers with only the
            // quote to escape pass it twice.
            if (c == '\\' || c == static_cast<unsigned char>(escapes[0]) || c == static_cast<unsigned char>(escapes[1]))
                *out += '\\';
            *out += static_cast<char>(c);
        }
    }
}

void DumpValue(const RegValue& value, std::string* out) {
    char buffer[32];
    size_t count;
    if (!value.name.empty()) {
        const size_t before = out->size();
        *out += '"';
        DumpText(value.name.data(), value.name.size(), "\"\"", out);
        *out += "\"=";
        // Measured from the output, since escaping can make the name longer than its character
        // count. The count is the column used to wrap hex data.
        count = out->size() - before;
    } else {
        *out += "@=";
        count = 2;
    }
    const std::vector<uint8_t>& data = value.data;
    const size_t units = data.size() / 2;
    switch (value.type) {
        // Reading text always adds a terminator, so data without one, or of odd length, would come
        // back changed. Such data falls through to the hex form, which keeps the type and the
        // exact bytes.
        case 1:
        case 2:
        case 7:
            // Only properly terminated strings are written as text.
            if (data.size() >= 2 && data.size() % 2 == 0 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0) {
                std::u16string text(units, u'\0');
                for (size_t i = 0; i < units; ++i)
                    text[i] = static_cast<char16_t>(data[2 * i] | (static_cast<unsigned>(data[2 * i + 1]) << 8));
                if (value.type != 1) {
                    snprintf(buffer, sizeof buffer, "str(%x):", value.type);
                    *out += buffer;
                }
                *out += '"';
                DumpText(text.data(), text.size(), "\"\"", out, true);
                *out += "\"\n";
                return;
            }
            break;
        case 4:
            // A type 4 value of any other size is written as hex(4): so that no byte is lost.
            if (data.size() == 4) {
                const uint32_t number = data[0] | (static_cast<uint32_t>(data[1]) << 8) |
                                        (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
                snprintf(buffer, sizeof buffer, "dword:%08x\n", number);
                *out += buffer;
                return;
            }
            break;
    }
    if (value.type == 3) {
        *out += "hex:";
        count += 4;
    } else {
        const int length = snprintf(buffer, sizeof buffer, "hex(%x):", value.type);
        *out += buffer;
        count += static_cast<size_t>(length);
    }
    for (size_t i = 0; i < data.size(); ++i) {
        snprintf(buffer, sizeof buffer, "%02x", data[i]);
        *out += buffer;
        count += 2;
        if (i + 1 < data.size()) {
            *out += ',';
            // Counts the comma and wraps past column 76, always after a comma. "@=hex:" starts at
            // 6 and each byte adds 3, so the first line holds 24 bytes and ends at 78. Later lines
            // start at 2 for their indent and hold 25.
            if (++count > 76) {
                *out += "\\\n  ";
                count = 2;
            }
        }
    }
    *out += '\n';
}

void DumpKey(const RegKey& key, bool isRoot, const std::string& path, std::string* out) {
    // A key that holds nothing but subkeys gets no section of its own; the paths of its
    // descendants bring it back when read. A key with no content at all must be written, or it
    // would vanish.
    if (!key.values.empty() || key.subkeys.empty() || !key.optionLines.empty()) {
        char buffer[64];
        *out += "\n[";
        *out += path;
        const int64_t unix = UnixFromFileTime(key.modified);
        snprintf(buffer, sizeof buffer, "] %u\n", static_cast<unsigned>(unix < 0 ? 0 : unix));
        *out += buffer;
        // The section line holds whole seconds only, so this line carries the full value and must
        // come after it. The low half is padded to eight digits, or its leading zeros would be
        // lost.
        snprintf(buffer, sizeof buffer, "#time=%x%08x\n", static_cast<unsigned>(key.modified >> 32),
                 static_cast<unsigned>(key.modified & 0xFFFFFFFFu));
        *out += buffer;
        for (const std::string& line : key.optionLines) *out += line + "\n";
        for (const auto& [folded, value] : key.values) DumpValue(value, out);
    }
    for (const auto& [folded, child] : key.subkeys) {
        // The parent path is already escaped and is reused as it is; only the child's own name
        // goes through DumpText, with brackets escaped because a bare ']' ends the path.
        std::string childPath = isRoot ? std::string() : path + "\\\\";
        DumpText(child->name.data(), child->name.size(), "[]", &childPath);
        DumpKey(*child, false, childPath, out);
    }
}

}  // namespace

bool RegKey::IsLink() const {
    for (const std::string& line : optionLines)
        if (line == "#link") return true;
    return false;
}

std::u16string FoldName(const std::u16string& name) {
    // Lower case, which also gives the order Wine keeps keys and values in ('_' before letters).
    std::u16string folded = name;
    // Folds ASCII, the Latin-1 capitals except the multiplication sign 0xD7, and 0x178. Other
    // characters stay as they are, so names differing only in their case count as different keys.
    // Whoever adds to the maps must file entries under this form.
    for (char16_t& c : folded) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 0x20);
        else if (c == 0x178)
            c = 0xFF;
    }
    return folded;
}

uint64_t FileTimeFromUnix(int64_t seconds) {
    // Times before 1970 are clamped to the epoch here and to 0 in the reverse direction.
    if (seconds < 0) return kUnixEpochAsFileTime;
    return kUnixEpochAsFileTime + static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond;
}

int64_t UnixFromFileTime(uint64_t fileTime) {
    if (fileTime < kUnixEpochAsFileTime) return 0;
    // Rounds down to whole seconds, so going there and back loses the fraction.
    return static_cast<int64_t>((fileTime - kUnixEpochAsFileTime) / kFileTimeTicksPerSecond);
}

void ParseHiveText(const char* data, size_t size, HiveText* hive) {
    const char* at = data;
    const char* end = data + size;
    bool first = true;
    RegKey* key = nullptr;
    std::string joined;
    while (at < end) {
        // One logical line: a line ending in a backslash continues on the next (long hex data).
        const char* lineEnd = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(end - at)));
        const bool cutOff = !lineEnd;
        if (cutOff) lineEnd = end;
        Cursor line{at, lineEnd};
        at = cutOff ? end : lineEnd + 1;
        if (line.end > line.at && line.end[-1] == '\r') --line.end;
        // Only value lines starting in the first column are joined; a section, option or comment
        // ending in a backslash stays a single line.
        if (line.end > line.at && line.end[-1] == '\\' && (line.at[0] == '"' || line.at[0] == '@')) {
            joined.assign(line.at, line.end - 1);
            if (at >= end) hive->damaged = true;  // continued into nothing
            while (at < end) {
                const char* nextEnd = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(end - at)));
                const char* stop = nextEnd ? nextEnd : end;
                const char* p = at;
                while (p < stop && (*p == ' ' || *p == '\t')) ++p;
                const char* q = stop;
                if (q > p && q[-1] == '\r') --q;
                at = nextEnd ? nextEnd + 1 : end;
                // The indent, the line break and the backslash are all left out, so the joined
                // text reads as if it had never been wrapped.
                if (q > p && q[-1] == '\\') {
                    joined.append(p, q - 1);
                } else {
                    joined.append(p, q);
                    break;
                }
            }
            // The cursor now points into joined, which therefore lives outside the loop and must
            // not change until this line is handled.
            line = Cursor{joined.data(), joined.data() + joined.size()};
        }
        if (cutOff && line.at < line.end) hive->damaged = true;  // the file ends inside a line

        if (first) {
            first = false;
            // A wrong header is counted as a skipped line, but reading goes on with the next one.
            if (std::string(line.at, line.end) != "WINE REGISTRY Version 2") {
                hive->damaged = true;
                ++hive->skippedLines;
            }
            continue;
        }
        Cursor probe = line;
        probe.SkipBlanks();
        if (probe.Done() || probe.Peek() == ';') continue;
        bool understood = true;
        const char* lineStart = probe.at;
        if (probe.Peek() == '#') {
            if (probe.Take("#arch=")) {
                const std::string arch(probe.at, probe.end);
                bool plain = !arch.empty() && arch.size() < 16;
                // Letters, digits and underscores only, 15 at most; otherwise the previous arch
                // stays. The cast matters because isalnum is undefined for negative values.
                for (const char c : arch) plain = plain && (isalnum(static_cast<unsigned char>(c)) || c == '_');
                if (plain) hive->arch = arch;
            } else if (probe.Take("#time=")) {
                uint64_t time;
                // Replaces the whole-second time from the section line. An unreadable time is
                // ignored without marking damage.
                if (key && ParseHexNumber(&probe, ~0ull, &time)) key->modified = time;
            } else if (key && (probe.Take("#class=") || probe.Take("#link"))) {
                const char* stop = line.end;
                while (stop > probe.at && (stop[-1] == ' ' || stop[-1] == '\t' || stop[-1] == '\r')) --stop;
                key->optionLines.emplace_back(lineStart, stop);
            }
            // Other options are Wine's business and mean nothing here.
        } else if (probe.Peek() == '[') {
            // An unreadable section leaves key null, so the values below it are skipped instead of
            // landing in the previous key. One bad section followed by three values adds 4 to
            // skippedLines.
            key = ParseSection(&probe, &hive->root);
            understood = key != nullptr;
        } else if (key && (probe.Peek() == '"' || probe.Peek() == '@')) {
            RegValue value;
            if (probe.Peek() == '@') {
                ++probe.at;
            } else {
                ++probe.at;
                understood = ParseEscaped(&probe, '"', &value.name);
            }
            probe.SkipBlanks();
            understood = understood && probe.Take("=") && ParseValueData(&probe, &value);
            // Stored only when the whole line was read, so no half-parsed value gets in. A
            // repeated name replaces the earlier value, and "@" files under the empty name. The
            // folded name is computed before the assignment moves the value's contents.
            if (understood) key->values[FoldName(value.name)] = std::move(value);
        } else {
            understood = false;
        }
        if (!understood) {
            hive->damaged = true;
            ++hive->skippedLines;
        }
    }
    if (first) return;  // an empty file is an empty hive
    if (size > 0 && data[size - 1] != '\n') hive->damaged = true;
}

std::string WriteHiveText(const RegKey& root, const std::string& arch) {
    // The line starting with ";" is skipped as a comment on reading. The arch text is written
    // without escaping, so it must not contain a line break.
    std::string out = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=" + arch + "\n";
    DumpKey(root, true, std::string(), &out);
    return out;
}

}  // namespace plat::posix
