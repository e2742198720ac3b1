// Interim: until the list box and the buttons exist the first candidate is taken without asking.
#include "wizard/languagedialog.h"

#include "engine/state.h"

int GetLanguageDialog(int32_t count, const int32_t* candidates) {
    if (count <= 0 || !candidates) return 0;
    INST_SelectLanguage(candidates[0]);
    return 1;
}
