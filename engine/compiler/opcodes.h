// Opcode and core-function tables of the code words.
#pragma once

// Self-check of the opcode and core-function tables; 0 when they agree.
int check_core_tables();
