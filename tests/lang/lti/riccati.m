% care and dare with the lapack group: the shared tables.
riccati_tables();
