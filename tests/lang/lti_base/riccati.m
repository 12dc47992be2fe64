% care and dare with the engine's kernels (dare by the Cayley transform of its
% pencil), the tables the lapack group passes too.
riccati_tables();
