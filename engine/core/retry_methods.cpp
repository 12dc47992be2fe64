// The method half of the retry of failed instructions, in its least form:
// no operation is handed to a method yet, so every failure goes on to the
// error path as it came. Methods of user classes and of native classes are
// called here once calls by name resolve classes (call_by_name,
// enter_code_fragment): the plan gives the method's name, its counts, the
// shape of the operands and the class that decides.
#include "engine/core/retry.h"

int retry_as_method(EngineContext*, const RetryPlan&, int, const CodeWord**) {
    return kRetryDeclined;
}
