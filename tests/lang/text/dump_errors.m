% The arguments of dumpvar.
check_error('dumpvar(1, foo=2);', 'Unknown named argument');
check_error('disp(dumpvar(1, fd=1));', 'Unknown named argument');
check_error('dumpvar(1, ''x'', 2, 3);', 'Too many input arguments');
check_error('disp(dumpvar(1, ''x'', 2));', 'Too many input arguments');
check_error('dumpvar(1, ''x'', 2, fd=1);', 'Too many input arguments');
check_error('dumpvar(-1, ''x'', 1);', 'Bad file ID');
check_error('dumpvar(1.5, ''x'', 1);', 'Wrong type');
check_error('dumpvar(''x'', 1, ''y'', 2);', 'Too many input arguments');
check_error('disp(dumpvar(1, ''x''));', 'Wrong type');
