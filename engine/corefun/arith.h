// Arithmetic operators: the element-wise operators on every numeric class,
// unary minus and the complex conjugate, and the complex power and quotient
// they share with the matrix operators (engine/corefun/matops.h).
//
// Every core-function body follows one convention: it takes the context and,
// where its opcode needs them, a selector, nargin and nargout; its inputs are
// the top nargin values (the first argument deepest); on success exactly its
// results replace them (the first result on top). A body never runs the
// interpreter. A value it cannot read returns 47, which lets the interpreter
// try an overload or a conversion to double; 46 is raised as it is.
#pragma once

#include "engine/engine.h"

// The selectors of core_elementwise_binary.
enum ArithSelector : int {
    ARITH_PLUS = '+',
    ARITH_MINUS = '-',
    ARITH_TIMES = '*',
    ARITH_RDIVIDE = '/',
    ARITH_LDIVIDE = '\\',
    ARITH_REM = '%',
    ARITH_MOD = 'o',
    ARITH_POWER = '^',
    ARITH_REALPOW = 'r',
};

// a op b for the two values on top (a deeper). Classes are made common
// first (double, else single, else the widest integer class, unsigned on a
// tie; char counts as uint16, logical as uint8); a one-element operand
// applies to every element of the other, other shapes must agree (20).
// Integers wrap, divide toward zero and give 0 for a zero divisor; integer
// powers are refused (108), as are complex rem and mod (46).
int core_elementwise_binary(EngineContext* ctx, int selector);

int core_uminus(EngineContext* ctx);
int core_conj(EngineContext* ctx);

// (ar + i ai) ^ (br + i bi): 1 for a zero exponent, 0 for a zero base.
void complex_power(double ar, double ai, double br, double bi, double* re, double* im);

// (ar + i ai) / (br + i bi), kern::smith_quotient on separate parts.
void complex_divide(double ar, double ai, double br, double bi, double* re, double* im);
