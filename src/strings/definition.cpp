// Reader of definition files: lines of "#ID:" (select the string id), "#<LANGUAGE> text" (store a text for the
// current id), "#DEFINE NAME value" (a text to insert as $NAME$, or "#id" to insert a string's current text), with
// line and block comments. The file is read whole into one buffer and parsed in place; a load allocates the
// file image, one block per stored string and one per define.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bigfile/bigfile.h"
#include "platform/platform.h"
#include "strings/strings.h"
#include "strings/table.h"
#include "system/system.h"

namespace {

// The message of the last failed load, composed from its start for each failure.
char g_errorText[ML_ERROR_SIZE];

// A tool's observer of the loads; null in the setup.
MLLoadObserver* g_observer = nullptr;

// Files larger than this are refused like files that cannot be read.
constexpr uint64_t kMaxFileSize = uint64_t(256) << 20;
// Bytes that define expansion may produce in one load beyond the size of the file itself. Without a bound a
// few lines of nested defines grow exponentially and exhaust memory.
constexpr uint64_t kExpansionAllowance = uint64_t(64) << 20;

constexpr const char* kTooLong = "Text too long after expanding defines.";
constexpr const char* kNoMemory = "Not enough memory.";

enum class MLDefineKind : uint8_t { Text, StringRef };

// One define; a text define's expanded text follows the record in the same allocation.
struct MLDefine {
    const char* name;  // points into the file image, which outlives the define table
    size_t nameLength;
    uint32_t hash;
    uint32_t number;  // 1, 2, 3 ... in order of definition
    MLDefineKind kind;
    int32_t stringId;  // string-reference defines
    size_t length;     // text defines
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};

uint32_t MLHash(const char* name, size_t length) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return hash;
}

// The defines of one load, found by exact name through an open-addressing index, so files with many thousands
// of defines load in linear time.
class MLDefineTable {
  public:
    MLDefineTable() = default;
    MLDefineTable(const MLDefineTable&) = delete;
    MLDefineTable& operator=(const MLDefineTable&) = delete;
    ~MLDefineTable() {
        for (uint32_t i = 0; i < capacity_; ++i) MemFree(slots_[i]);
        MemFree(slots_);
    }

    MLDefine* Find(const char* name, size_t length, uint32_t hash) const {
        if (!capacity_) return nullptr;
        for (uint32_t i = hash & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
            MLDefine* define = slots_[i];
            if (!define) return nullptr;
            if (define->hash == hash && define->nameLength == length && memcmp(define->name, name, length) == 0)
                return define;
        }
    }

    // Takes ownership of the define on success; false when the index cannot grow.
    bool Add(MLDefine* define) {
        if ((uint64_t(count_) + 1) * 2 > capacity_ && !Grow()) return false;
        Place(slots_, capacity_, define);
        define->number = ++count_;
        return true;
    }

  private:
    static void Place(MLDefine** slots, uint32_t capacity, MLDefine* define) {
        uint32_t i = define->hash & (capacity - 1);
        while (slots[i]) i = (i + 1) & (capacity - 1);
        slots[i] = define;
    }

    bool Grow() {
        const uint64_t capacity = capacity_ ? uint64_t(capacity_) * 2 : 64;
        if (capacity > (uint64_t(1) << 30)) return false;
        const size_t bytes = static_cast<size_t>(capacity) * sizeof(MLDefine*);
        auto** slots = static_cast<MLDefine**>(MemAllocTagged(bytes, "#define index", TAG_STRINGS));
        if (!slots) return false;
        MemZero(slots, bytes);
        for (uint32_t i = 0; i < capacity_; ++i)
            if (slots_[i]) Place(slots, static_cast<uint32_t>(capacity), slots_[i]);
        MemFree(slots_);
        slots_ = slots;
        capacity_ = static_cast<uint32_t>(capacity);
        return true;
    }

    MLDefine** slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

// Composes the message of a failure (cut so that the line suffix always fits the buffer) and shows it.
__attribute__((format(printf, 2, 3))) void MLFail(int line, const char* format, ...) {
    char suffix[32];
    const int suffixLength = snprintf(suffix, sizeof suffix, " (line %d)", line);
    va_list values;
    va_start(values, format);
    vsnprintf(g_errorText, sizeof g_errorText - static_cast<size_t>(suffixLength), format, values);
    va_end(values);
    const size_t length = strlen(g_errorText);
    memcpy(g_errorText + length, suffix, static_cast<size_t>(suffixLength) + 1);
    if (g_observer) g_observer->LoadFailed(line, g_errorText);
    plat::MessageBox(g_errorText, ML_ERROR_CAPTION, plat::Buttons::Ok);
}

bool MLIsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool MLIsSpace(char c) {
    return MLIsSeparator(c) || c == '\v' || c == '\f';
}

// Cuts the next word off *cursor (terminating it in place) and moves *cursor past it; null when none is left.
char* MLCutWord(char** cursor) {
    char* p = *cursor;
    while (MLIsSeparator(*p)) ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* word = p;
    while (*p && !MLIsSeparator(*p)) ++p;
    if (*p) *p++ = 0;
    *cursor = p;
    return word;
}

// Trims whitespace on both ends in place.
char* MLTrim(char* text, size_t* length) {
    while (MLIsSpace(*text)) ++text;
    size_t n = strlen(text);
    while (n > 0 && MLIsSpace(text[n - 1])) --n;
    text[n] = 0;
    *length = n;
    return text;
}

// Backslash escapes, in place: \n line feed, \\ backslash, \/ slash; any other pair and a final backslash stay.
size_t MLProcessEscapes(char* text, size_t length) {
    size_t r = 0, w = 0;
    while (r < length) {
        const char c = text[r];
        if (c == '\\' && r + 1 < length) {
            const char next = text[r + 1];
            if (next == 'n') {
                text[w++] = '\n';
            } else if (next == '\\' || next == '/') {
                text[w++] = next;
            } else {
                text[w++] = c;
                text[w++] = next;
            }
            r += 2;
        } else {
            text[w++] = c;
            ++r;
        }
    }
    text[w] = 0;
    return w;
}

class MLLoader {
  public:
    MLLoader(const char* code, uint64_t fileSize) : code_(code ? code : ""), budget_(kExpansionAllowance + fileSize) {}

    // Parses the image (terminated by a zero byte at image[size]); false after reporting the first failure.
    bool Parse(char* image, size_t size) {
        char* const end = image + size;
        char* cursor = image;
        while (cursor < end) {
            ++line_;
            char* lineEnd = static_cast<char*>(memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
            if (!lineEnd) lineEnd = end;
            *lineEnd = 0;
            char* text = cursor;
            cursor = lineEnd + 1;
            if (!ParseLine(text)) return false;
        }
        return true;
    }

  private:
    bool ParseLine(char* text) {
        StripComments(text, text, &inComment_);
        // A line that ends inside a block comment is dropped whole, also what stood before the comment.
        if (inComment_) return true;
        char* rest = text;
        char* command = MLCutWord(&rest);
        if (!command) return true;
        const size_t commandLength = strlen(command);
        if (commandLength < 2 || command[0] != '#') {
            MLFail(line_, "\"%s\"is not a command", command);
            return false;
        }
        char* keyword = command + 1;
        StrUpper(keyword);
        const size_t keywordLength = commandLength - 1;
        if (StrCompareCode(keyword, code_) == 0) return TextLine(rest);
        if (keyword[keywordLength - 1] == ':') {
            keyword[keywordLength - 1] = 0;
            int32_t id = 0;
            if (StrToInt(&id, keyword) != SYS_OK) {
                MLFail(line_, "\"%s\" is not number.", keyword);
                return false;
            }
            currentId_ = id;
            haveId_ = true;
            return true;
        }
        if (StrCompareCode(keyword, "DEFINE") == 0) return DefineLine(rest);
        // Other languages' lines, unknown commands and ids without their colon.
        if (g_observer) g_observer->CommandIgnored(keyword, line_);
        return true;
    }

    bool TextLine(char* rest) {
        size_t length = 0;
        const char* value = MLTrim(rest, &length);
        uint64_t expanded = 0;
        if (!Measure(value, &expanded)) return false;
        // A text before the first id line has no target, like one for an id outside the table.
        if (!haveId_ || currentId_ < 0 || currentId_ >= ML_STRING_COUNT) {
            MLFail(line_, "%s", "");
            return false;
        }
        char* text = MLAllocText(expanded);
        if (!text) {
            MLFail(line_, "%s", kNoMemory);
            return false;
        }
        Expand(value, text);
        const size_t stored = MLProcessEscapes(text, static_cast<size_t>(expanded));
        MLAdoptString(currentId_, text, static_cast<int32_t>(stored));
        if (g_observer) g_observer->StringStored(currentId_, line_);
        return true;
    }

    bool DefineLine(char* rest) {
        char* name = MLCutWord(&rest);
        if (!name) {
            MLFail(line_, "Name of define expected.");
            return false;
        }
        const size_t nameLength = strlen(name);
        const uint32_t hash = MLHash(name, nameLength);
        if (defines_.Find(name, nameLength, hash)) {
            MLFail(line_, "\"%s\" already defined.", name);
            return false;
        }
        size_t valueLength = 0;
        const char* value = MLTrim(rest, &valueLength);
        if (valueLength == 0) {
            MLFail(line_, "Definition is not complette.");
            return false;
        }
        MLDefine* define = nullptr;
        if (value[0] == '#') {
            int32_t id = 0;
            if (StrToInt(&id, value + 1) != SYS_OK) {
                MLFail(line_, "Incorrect format of number.");
                return false;
            }
            define = NewDefine(0);
            if (define) {
                define->kind = MLDefineKind::StringRef;
                define->stringId = id;
            }
        } else {
            uint64_t expanded = 0;
            if (!Measure(value, &expanded)) return false;
            define = NewDefine(expanded);
            if (define) {
                define->kind = MLDefineKind::Text;
                Expand(value, define->Text());
            }
        }
        if (!define) {
            MLFail(line_, "%s", kNoMemory);
            return false;
        }
        define->name = name;
        define->nameLength = nameLength;
        define->hash = hash;
        if (!defines_.Add(define)) {
            MemFree(define);
            MLFail(line_, "%s", kNoMemory);
            return false;
        }
        if (g_observer) g_observer->DefineAdded(define->number, name, line_);
        return true;
    }

    static MLDefine* NewDefine(uint64_t textLength) {
        if (textLength >= 0x7FFFFFFFu) return nullptr;
        void* memory =
            MemAllocTagged(sizeof(MLDefine) + static_cast<size_t>(textLength) + 1, "#define struct", TAG_STRINGS);
        if (!memory) return nullptr;
        auto* define = new (memory) MLDefine{};
        define->length = static_cast<size_t>(textLength);
        define->Text()[0] = 0;
        return define;
    }

    // Text a reference inserts.
    static const char* DefineText(MLDefine* define, size_t* length) {
        if (define->kind == MLDefineKind::Text) {
            *length = define->length;
            return define->Text();
        }
        const char* text = nullptr;
        *length = static_cast<size_t>(ML_GetStringLen(define->stringId, &text));
        return text;
    }

    // Checks every reference of `text` and answers the length of its expansion, charging it to the load's
    // budget; false after reporting the failure.
    bool Measure(const char* text, uint64_t* length) {
        uint64_t total = 0;
        const char* p = text;
        while (*p) {
            const char* open = strchr(p, '$');
            if (!open) {
                total += strlen(p);
                break;
            }
            total += static_cast<uint64_t>(open - p);
            const char* close = strchr(open + 1, '$');
            if (!close) {
                MLFail(line_, "Unpaired %c character.", '$');
                return false;
            }
            const size_t nameLength = static_cast<size_t>(close - open - 1);
            MLDefine* define = defines_.Find(open + 1, nameLength, MLHash(open + 1, nameLength));
            if (!define) {
                MLFail(line_, "%.*s$ - unknown define.", static_cast<int>(close - open), open);
                return false;
            }
            if (g_observer) g_observer->DefineUsed(define->number, line_);
            size_t insert = 0;
            DefineText(define, &insert);
            total += insert;
            if (total > budget_) break;
            p = close + 1;
        }
        if (total > budget_) {
            MLFail(line_, "%s", kTooLong);
            return false;
        }
        budget_ -= total;
        *length = total;
        return true;
    }

    // Writes the expansion of a text that Measure accepted; `out` has room for it and its terminator.
    void Expand(const char* text, char* out) {
        const char* p = text;
        while (*p) {
            const char* open = strchr(p, '$');
            if (!open) {
                const size_t n = strlen(p);
                MemCopy(out, p, n);
                out += n;
                break;
            }
            MemCopy(out, p, static_cast<size_t>(open - p));
            out += open - p;
            const char* close = strchr(open + 1, '$');
            const size_t nameLength = static_cast<size_t>(close - open - 1);
            MLDefine* define = defines_.Find(open + 1, nameLength, MLHash(open + 1, nameLength));
            size_t insert = 0;
            const char* inserted = DefineText(define, &insert);
            MemCopy(out, inserted, insert);
            out += insert;
            p = close + 1;
        }
        *out = 0;
    }

    const char* code_;
    uint64_t budget_;
    int line_ = 0;
    int inComment_ = 0;
    int32_t currentId_ = 0;
    bool haveId_ = false;
    MLDefineTable defines_;
};

struct MLFileImageFree {
    void operator()(char* image) const { MemFree(image); }
};

// Reads the whole file into a buffer two bytes longer than the file; null when it cannot be opened or read.
std::unique_ptr<char, MLFileImageFree> MLReadFile(const char* fileName, uint64_t* size) {
    const uint32_t file = BF_Open(fileName, BF_GENERIC_READ);
    if (!file) return nullptr;
    const uint64_t fileSize = BF_GetSize(file);
    std::unique_ptr<char, MLFileImageFree> image;
    if (fileSize <= kMaxFileSize) {
        image.reset(static_cast<char*>(
            MemAllocTagged(static_cast<size_t>(fileSize) + 2, "ML_LoadDefinition: text file", TAG_STRINGS)));
    }
    uint64_t got = 0;
    while (image && got < fileSize) {
        const uint64_t want = fileSize - got < (1u << 30) ? fileSize - got : (1u << 30);
        const uint32_t n = BF_Read(file, image.get() + got, static_cast<uint32_t>(want));
        if (n == 0 || n > want) break;
        got += n;
    }
    BF_Close(file);
    if (!image || got != fileSize) return nullptr;
    image.get()[fileSize] = 0;
    image.get()[fileSize + 1] = 0;
    *size = fileSize;
    return image;
}

}  // namespace

int ML_LoadDefinition(const char* fileName, const char* languageCode) {
    uint64_t size = 0;
    auto image = MLReadFile(fileName, &size);
    if (!image) return 0;
    if (size == 0) return 1;
    MLLoader loader(languageCode, size);
    return loader.Parse(image.get(), static_cast<size_t>(size)) ? 1 : 0;
}

const char* ML_GetErrorText() {
    return g_errorText;
}

void ML_SetLoadObserver(MLLoadObserver* observer) {
    g_observer = observer;
}
