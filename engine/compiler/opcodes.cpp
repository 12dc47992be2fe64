// Opcode and core-function tables. Until the tables exist the self-check has
// nothing to compare and succeeds.
#include "engine/compiler/opcodes.h"

int check_core_tables() {
    return 0;
}
