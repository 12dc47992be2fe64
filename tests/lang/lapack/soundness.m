% The soundness cases through the lapack group: roots by its eig, the
% symmetric driver, lu of rectangular matrices (tests/lang/lib).
linalg_soundness();
