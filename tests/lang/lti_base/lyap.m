% lyap and dlyap with the engine's Sylvester kernel, the tables the lapack group
% passes too.
lyap_tables();
