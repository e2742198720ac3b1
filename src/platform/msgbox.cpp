// System message boxes. Every box is written to standard error; the answer comes from an answerer installed in
// the process (such boxes are not echoed), from the SETUP_MSGBOX_ANSWERS list (one answer per box, in order: ok,
// cancel, retry, yes, no), from a person when a box can be shown, or else is the box's safe default.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/window.h"

namespace plat {
namespace {

std::atomic<MessageBoxAnswerer> gAnswerer{nullptr};
std::atomic<MessageBoxFallback> gFallback{nullptr};
std::mutex gAnswerMutex;
size_t gAnswersUsed = 0;  // answers of SETUP_MSGBOX_ANSWERS taken so far by this process

Answer DefaultAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::RetryCancel:
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            return Answer::Cancel;
    }
    return Answer::Cancel;
}

bool Offers(Buttons buttons, Answer answer) {
    switch (buttons) {
        case Buttons::Ok:
            return answer == Answer::Ok;
        case Buttons::RetryCancel:
            return answer == Answer::Retry || answer == Answer::Cancel;
        case Buttons::YesNo:
            return answer == Answer::Yes || answer == Answer::No;
        case Buttons::OkCancel:
            return answer == Answer::Ok || answer == Answer::Cancel;
        case Buttons::YesNoCancel:
            return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    }
    return false;
}

// The next answer of the environment's list; false when there is no list or it is used up.
bool ScriptedAnswer(Answer* answer, std::string* word) {
    const char* list = getenv("SETUP_MSGBOX_ANSWERS");
    if (!list || !*list) return false;
    std::lock_guard<std::mutex> guard(gAnswerMutex);
    size_t index = 0;
    const char* start = list;
    for (;;) {
        const char* end = strchr(start, ',');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        if (index == gAnswersUsed) {
            ++gAnswersUsed;
            word->assign(start, length);
            while (!word->empty() && word->back() == ' ') word->pop_back();
            while (!word->empty() && word->front() == ' ') word->erase(0, 1);
            for (char& c : *word) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            const struct {
                const char* name;
                Answer answer;
            } names[] = {{"ok", Answer::Ok},
                         {"cancel", Answer::Cancel},
                         {"retry", Answer::Retry},
                         {"yes", Answer::Yes},
                         {"no", Answer::No}};
            for (const auto& name : names) {
                if (*word == name.name) {
                    *answer = name.answer;
                    return true;
                }
            }
            return false;
        }
        if (!end) return false;
        start = end + 1;
        ++index;
    }
}

// A box a person answers, on the display when there is one (the program's own when the system's cannot be shown
// there); without a display nobody is asked.
bool AskPerson(const char* text, const char* caption, Buttons buttons, Answer* answer) {
    if (DisplayMessageBox(text, caption, buttons, answer)) return true;
    const MessageBoxFallback fallback = gFallback.load();
    return fallback && DisplayAvailable() && fallback(text, caption, buttons, answer);
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    gAnswerer.store(answerer);
}

void SetMessageBoxFallback(MessageBoxFallback fallback) {
    gFallback.store(fallback);
}

Answer MessageBox(const char* text, const char* caption, Buttons buttons) {
    text = text ? text : "";
    caption = caption ? caption : "";
    // An in-process answerer takes the box over completely (a tool that reports the text itself, a test);
    // every other box is also written to standard error so scripted runs can see which box came.
    if (const MessageBoxAnswerer answerer = gAnswerer.load()) return answerer(text, caption, buttons);
    fprintf(stderr, "[%s] %s\n", caption, text);
    Answer answer;
    std::string word;
    if (ScriptedAnswer(&answer, &word)) {
        if (Offers(buttons, answer)) return answer;
        fprintf(stderr, "setup: the scripted answer \"%s\" is not a button of this box\n", word.c_str());
        return DefaultAnswer(buttons);
    }
    if (!word.empty()) fprintf(stderr, "setup: unknown scripted answer \"%s\"\n", word.c_str());
    if (AskPerson(text, caption, buttons, &answer) && Offers(buttons, answer)) return answer;
    return DefaultAnswer(buttons);
}

}  // namespace plat
