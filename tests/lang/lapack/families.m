% The lapack group passes the tables the engine's own builtins pass too
% (tests/lang/linalg_base/families.m).
linalg_tables();
