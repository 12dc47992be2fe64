% The sizes info writes, and the version.
info('s')
info()
