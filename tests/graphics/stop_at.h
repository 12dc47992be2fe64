// A break or stop test for the paint's and the pictures' tests: it says
// stop from its `from`-th question on, and counts the questions.
#pragma once

struct StopAt {
    int asked = 0;
    int from = 0;
    static bool test(void* self) {
        auto* s = static_cast<StopAt*>(self);
        return ++s->asked >= s->from;
    }
};
