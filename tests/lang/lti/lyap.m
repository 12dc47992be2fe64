% lyap and dlyap with the lapack group: the shared tables.
lyap_tables();
