// mltool dump: the string table the setup builds for one language, printed id by id.
#include <cstdio>

#include "mltool.h"
#include "strings/languages.h"
#include "strings/strings.h"

namespace mltool {

namespace {

// Runs one load and reports its failure on standard error; true when it succeeded.
bool Load(int (*load)(const char*, const char*), const std::string& name, const std::string& code) {
    ClearBoxes();
    const int ok = load(name.c_str(), code.c_str());
    const Boxes& boxes = RecordedBoxes();
    for (const std::string& error : boxes.errors) fprintf(stderr, "%s\n", Escape(error).c_str());
    if (!ok && boxes.errors.empty()) {
        if (!boxes.notFound.empty())
            fprintf(stderr, "mltool: file not found: %s\n", name.c_str());
        else
            fprintf(stderr, "mltool: cannot read %s\n", name.c_str());
    }
    return ok != 0;
}

}  // namespace

int Dump(const std::string& dataCode, const std::string& languageCode, const std::vector<std::string>& archives,
         const std::string& dataFile, const std::string* languageFile) {
    if (!StartFiles(nullptr, 1)) return 1;
    for (const std::string& archive : archives) {
        const std::string name = FileLayerName(archive);
        const std::string problem = Mount(name.c_str());
        if (!problem.empty()) {
            fprintf(stderr, "mltool: cannot mount %s (%s)\n", archive.c_str(), problem.c_str());
            StopFiles();
            return 1;
        }
    }
    // The order and the codes of start-up: the data file with its fixed code, then the chosen language's file.
    bool ok = Load(ML_LoadDatabase, FileLayerName(dataFile), dataCode);
    if (languageFile) ok = Load(ML_LoadLanguage, FileLayerName(*languageFile), languageCode) && ok;

    std::string listing;
    for (int32_t id = 0; id < ML_STRING_COUNT; ++id) {
        if (!ML_HasText(id)) continue;
        const char* text = nullptr;
        const int32_t length = ML_GetStringLen(id, &text);
        listing += std::to_string(id) + "\t" + Escape(text, static_cast<size_t>(length)) + "\n";
    }
    fwrite(listing.data(), 1, listing.size(), stdout);
    fflush(stdout);
    ML_FreeAll();
    StopFiles();
    return ok ? 0 : 1;
}

}  // namespace mltool
